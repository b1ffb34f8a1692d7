// The resident printer driver: extended printer services on INT 17h and the LPTn devices' IOCTL.
#ifndef PCSIM_PRINTER_DRIVER_H
#define PCSIM_PRINTER_DRIVER_H

#include <cstdint>

#include "pcsim/devices/printer_ports.h"
#include "pcsim/pc.h"

namespace pcsim {

constexpr uint8_t PRINTER_INT = 0x17;
constexpr uint16_t LPT_DEVICE_INFO = 0x80A0;      // character device, raw, as DOS gives LPTn
constexpr uint16_t NOT_A_DEVICE_INFO = 0x0002;    // what AX=4400h gives for a file on drive C:

// Hooks INT 17h for the extended functions and the status of the ports the machine file names,
// and adds (or replaces) the LPTn devices; every other call goes on to the BIOS handler.
void install_printer_driver(pc& machine, devices::printer_driver_model model);

}  // namespace pcsim

#endif
