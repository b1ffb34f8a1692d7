// The printer driver's ports of a host machine: LPT1-LPT9 bridged to the USB printers of a folder.
#ifndef PCSIM_HOST_HOST_PRINTER_PORTS_H
#define PCSIM_HOST_HOST_PRINTER_PORTS_H

#include <string>
#include <vector>

#include "pcsim/devices/printer_ports.h"

namespace pcsim::host {

// The printer driver's ports for the printers lp0-lp8 in `folder`; LPT9 is always served, so that
// programs find the driver. A printer that cannot be opened is left out with a note.
devices::printer_driver_model host_printer_ports(const std::string& folder, std::vector<std::string>& notes);

}  // namespace pcsim::host

#endif
