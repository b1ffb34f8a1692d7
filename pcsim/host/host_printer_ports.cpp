// LPT1-LPT9 of a host machine: each USB printer lpN of the folder bridged to its port.
#include "pcsim/host/host_printer_ports.h"

#include <unistd.h>

#include "pcsim/host/printer_bridge.h"

namespace pcsim::host {

// Tries each lpN of the folder in turn and puts a bridge to every one that opens in the port of
// the same index, so lp0 becomes LPT1. Each path found adds one note, whether it opens or not.
devices::printer_driver_model host_printer_ports(const std::string& folder, std::vector<std::string>& notes) {
    devices::printer_driver_model model;
    for (uint8_t k = 0; k < devices::XPS_PORT_COUNT; ++k) {
        devices::printer_port& port = model.ports[k];
        const std::string path = folder + "/lp" + std::to_string(k);
        const std::string name = "LPT" + std::to_string(k + 1);
        const bool last = k + 1 == devices::XPS_PORT_COUNT;
        // Only existence is tested here, so a printer that is there but refuses to open still
        // reaches the catch and leaves its reason.
        if (access(path.c_str(), F_OK) == 0) {
            try {
                auto printer = std::make_shared<host_printer>(host_printer::open_device(path, printer_timeouts{}));
                port.printer = devices::printer_slot(std::make_unique<printer_bridge>(printer, devices::XPS_STATUS_READY));
                notes.push_back(name + " is the printer " + path);
            } catch (const host_error& e) {
                notes.push_back(name + " has no printer: " + e.what());
            }
        } else if (!last) {
            continue;
        }
        // Also reached without a printer: after a failed open, or for the last port when its path
        // is absent.
        port.listed = port.ioctl = port.int17 = true;
        port.open = devices::lpt_open::character;
    }
    return model;
}

}  // namespace pcsim::host
