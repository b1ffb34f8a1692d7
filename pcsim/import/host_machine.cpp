// `pcsim --machine host`: the live bus of this Linux machine behind the simulated USB host driver.
#include "pcsim/import/host_machine.h"

#include "pcsim/drivers/usb_host.h"
#include "pcsim/import/sysfs_bus.h"

namespace pcsim::import {

std::optional<std::string> host_machine_root(const std::string& machine_argument) {
    if (machine_argument == "host") return std::string(SYSFS_ROOT);
    if (machine_argument.rfind("host:", 0) == 0 && machine_argument.size() > 5) return machine_argument.substr(5);
    return std::nullopt;
}

machine_description host_machine(const std::string& root, std::vector<std::string>& notes) {
    bus_import imported = import_sysfs(root);
    notes = imported.notes;
    machine_description machine;
    machine.installers.push_back([bus = std::move(imported.bus)](pc& m) { install_usb_host(m, bus); });
    return machine;
}

}  // namespace pcsim::import
