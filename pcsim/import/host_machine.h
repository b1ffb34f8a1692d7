// `pcsim --machine host`: a machine whose USB host driver serves the live bus of this Linux machine.
#ifndef PCSIM_IMPORT_HOST_MACHINE_H
#define PCSIM_IMPORT_HOST_MACHINE_H

#include <optional>
#include <string>

#include "pcsim/machine_file.h"

namespace pcsim::import {

// "host" reads /sys, "host:ROOT" a sysfs tree under ROOT; anything else is no host machine (nullopt).
std::optional<std::string> host_machine_root(const std::string& machine_argument);

// The machine with the bus of ROOT; each assumed value is in `notes`. Throws import_error.
machine_description host_machine(const std::string& root, std::vector<std::string>& notes);

}  // namespace pcsim::import

#endif
