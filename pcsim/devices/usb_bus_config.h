// Reads the machine file's "usb_host" section into the USB bus model.
#ifndef PCSIM_DEVICES_USB_BUS_CONFIG_H
#define PCSIM_DEVICES_USB_BUS_CONFIG_H

#include <nlohmann/json.hpp>

#include "pcsim/devices/usb_bus.h"

namespace pcsim::devices {

// The machine file's builder of the one bus model (usb_bus.h); other sources get builders of their
// own beside this one, each returning a usb_bus. Throws config_error naming the first wrong field;
// never returns a half-read bus.
usb_bus read_usb_bus(const nlohmann::json& section);

}  // namespace pcsim::devices

#endif
