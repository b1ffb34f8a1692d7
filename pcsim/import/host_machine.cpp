// `pcsim --machine host`: the live bus of this Linux machine behind the simulated USB host driver.
#include "pcsim/import/host_machine.h"

#include <unistd.h>

#include "pcsim/drivers/printer_driver.h"
#include "pcsim/drivers/usb_host.h"
#include "pcsim/host/printer_bridge.h"
#include "pcsim/import/sysfs_bus.h"

namespace pcsim::import {

// Turns the machine argument into paths, reads the bus and opens the printers found there, and
// packs both into installers that set up a pc later. A plain "host" means the live system;
// "host:/tmp/x" takes the bus from /tmp/x and printers from /tmp/x/dev/usb. Other arguments, a
// bare "host:" included, give nullopt.
std::optional<host_machine_paths> host_machine_root(const std::string& machine_argument) {
    if (machine_argument == "host") return host_machine_paths{SYSFS_ROOT, "/dev/usb"};
    if (machine_argument.rfind("host:", 0) != 0 || machine_argument.size() <= 5) return std::nullopt;
    const std::string root = machine_argument.substr(5);
    return host_machine_paths{root, root + "/dev/usb"};
}

devices::printer_driver_model host_printer_ports(const std::string& folder, std::vector<std::string>& notes) {
    devices::printer_driver_model model;
    for (uint8_t k = 0; k < devices::XPS_PORT_COUNT; ++k) {
        devices::printer_port& port = model.ports[k];
        const std::string path = folder + "/lp" + std::to_string(k);
        const std::string name = "LPT" + std::to_string(k + 1);
        const bool last = k + 1 == devices::XPS_PORT_COUNT;
        // Tests only that the path exists; a device that is there but cannot be opened ends in the
        // catch, and its port is still listed, without a printer.
        if (access(path.c_str(), F_OK) == 0) {
            try {
                auto printer = std::make_shared<host::host_printer>(host::host_printer::open_device(path, host::printer_timeouts{}));
                port.printer = devices::printer_slot(std::make_unique<host::printer_bridge>(printer, devices::XPS_STATUS_READY));
                notes.push_back(name + " is the printer " + path);
            } catch (const host::host_error& e) {
                notes.push_back(name + " has no printer: " + e.what());
            }
        } else if (!last) {
            // A missing printer leaves the port at its defaults, except the last port, which goes
            // on to be listed even when empty.
            continue;
        }
        port.listed = port.ioctl = port.int17 = true;
        port.open = devices::lpt_open::character;
    }
    return model;
}

machine_description host_machine(const std::string& root, const std::string& printer_folder, std::vector<std::string>& notes) {
    bus_import imported = import_sysfs(root);
    // Replaces what the caller's list held, so it must come before host_printer_ports, which
    // appends.
    notes = imported.notes;
    machine_description machine;
    // The closure owns the bus and hands install_usb_host a copy, so it can run more than once.
    machine.installers.push_back([bus = std::move(imported.bus)](pc& m) { install_usb_host(m, bus); });
    devices::printer_driver_model printers = host_printer_ports(printer_folder, notes);
    machine.installers.push_back([printers](pc& m) { install_printer_driver(m, printers); });
    return machine;
}

}  // namespace pcsim::import
