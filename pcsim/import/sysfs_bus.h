// The live USB bus of this Linux machine, from sysfs (or from a copy of its tree under another root).
#ifndef PCSIM_IMPORT_SYSFS_BUS_H
#define PCSIM_IMPORT_SYSFS_BUS_H

#include <string>

#include "pcsim/import/bus_import.h"

namespace pcsim::import {

constexpr const char* SYSFS_ROOT = "/sys";

// Reads ROOT/bus/usb/devices and the host controllers it links to. Throws import_error naming the
// file that is missing or unreadable. A machine without USB gives a bus with no hosts (and a note).
bus_import import_sysfs(const std::string& root);

}  // namespace pcsim::import

#endif
