// The resident USB host driver on INT 14h, answering from the USB bus model.
#ifndef PCSIM_USB_HOST_H
#define PCSIM_USB_HOST_H

#include <cstdint>

#include "pcsim/devices/usb_bus.h"
#include "pcsim/pc.h"

namespace pcsim {

constexpr uint8_t USB_DRIVER_INT = 0x14;

// Hooks INT 14h: the installation check and function calls with the signature words are the
// driver's; every other call goes on to the handler that was there before (the serial BIOS).
void install_usb_host(pc& machine, devices::usb_bus bus);

}  // namespace pcsim

#endif
