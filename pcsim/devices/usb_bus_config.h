// Reads the machine file's "usb_host" section into the USB bus model.
#ifndef PCSIM_DEVICES_USB_BUS_CONFIG_H
#define PCSIM_DEVICES_USB_BUS_CONFIG_H

#include <nlohmann/json.hpp>

#include "pcsim/devices/usb_bus.h"

namespace pcsim::devices {

// Throws config_error naming the first wrong field; never returns a half-read bus.
usb_bus read_usb_bus(const nlohmann::json& section);

}  // namespace pcsim::devices

#endif
