// `pcsim --machine host`: the live bus of this Linux machine behind the simulated USB host driver.
#include "pcsim/import/host_machine.h"

#include "pcsim/drivers/printer_driver.h"
#include "pcsim/drivers/usb_host.h"
#include "pcsim/host/host_printer_ports.h"
#include "pcsim/import/sysfs_bus.h"

namespace pcsim::import {

// Turns the machine argument into two folders and then into a machine description. host_machine
// reads the bus at once, so a bad tree throws here, but drivers are only queued as installers that
// run when a machine is built from the description. "host:" with nothing after it is refused like
// any other unknown name.
std::optional<host_machine_paths> host_machine_root(const std::string& machine_argument) {
    if (machine_argument == "host") return host_machine_paths{SYSFS_ROOT, "/dev/usb"};
    if (machine_argument.rfind("host:", 0) != 0 || machine_argument.size() <= 5) return std::nullopt;
    const std::string root = machine_argument.substr(5);
    return host_machine_paths{root, root + "/dev/usb"};
}

machine_description host_machine(const std::string& root, const std::string& printer_folder, std::vector<std::string>& notes) {
    bus_import imported = import_sysfs(root);
    // Replaces whatever the caller had in `notes`, so it comes before the printer ports are opened
    // with the same list.
    notes = imported.notes;
    machine_description machine;
    // The installer owns its bus, because `imported` is gone by the time it runs.
    machine.installers.push_back([bus = std::move(imported.bus)](pc& m) { install_usb_host(m, bus); });
    devices::printer_driver_model printers = host::host_printer_ports(printer_folder, notes);
    machine.installers.push_back([printers](pc& m) { install_printer_driver(m, printers); });
    return machine;
}

}  // namespace pcsim::import
