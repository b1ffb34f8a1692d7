// Writes the USB bus model as the machine file's "usb_host" section, the inverse of read_usb_bus.
#ifndef PCSIM_DEVICES_USB_BUS_WRITER_H
#define PCSIM_DEVICES_USB_BUS_WRITER_H

#include <string>

#include <nlohmann/json.hpp>

#include "pcsim/devices/usb_bus.h"

namespace pcsim::devices {

// read_usb_bus(write_usb_bus(bus)) == bus. IDs are written as "0x046D" strings, flags only when set.
nlohmann::ordered_json write_usb_bus(const usb_bus& bus);

// JSON text for people: a value that fits in `width` columns at its indentation stays on one line,
// a longer object or array gets one member per line.
std::string format_machine_json(const nlohmann::ordered_json& value, size_t width = 120);

}  // namespace pcsim::devices

#endif
