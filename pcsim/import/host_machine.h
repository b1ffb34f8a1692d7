// `pcsim --machine host`: a machine whose USB host driver serves the live bus of this Linux machine.
#ifndef PCSIM_IMPORT_HOST_MACHINE_H
#define PCSIM_IMPORT_HOST_MACHINE_H

#include <optional>
#include <string>
#include <vector>

#include "pcsim/machine_file.h"

namespace pcsim::import {

// Where a host machine reads its bus and its printers.
struct host_machine_paths {
    std::string sysfs_root;        // /sys
    std::string printer_folder;    // /dev/usb
};

// "host" reads /sys and /dev/usb; "host:ROOT" a copy of them under ROOT (a sysfs tree, and
// ROOT/dev/usb for printers); anything else is no host machine (nullopt).
std::optional<host_machine_paths> host_machine_root(const std::string& machine_argument);

// The machine with the bus of ROOT and the printer driver with LPT1-LPT9 bridged to the USB
// printers lp0-lp8 of `printer_folder`; what it assumed or could not open is in `notes`. Throws import_error.
machine_description host_machine(const std::string& root, const std::string& printer_folder, std::vector<std::string>& notes);

}  // namespace pcsim::import

#endif
