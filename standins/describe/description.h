// The binary machine descriptions that the stand-in drivers load (standins/FORMAT.md), made from
// the virtual PC's own device models so that one machine file means the same to both. The layout
// is the stand-ins' own, standins/description.h, which compiles here too.
#ifndef STANDINS_DESCRIBE_DESCRIPTION_H
#define STANDINS_DESCRIBE_DESCRIPTION_H

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pcsim/devices/printer_ports.h"
#include "pcsim/devices/usb_bus.h"

namespace standins {

// A machine file section the format cannot hold (a description longer than a stand-in loads, a
// printer the stand-ins do not model).
struct description_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole file for each driver; throws description_error naming the section.
std::vector<uint8_t> describe_usb_host(const pcsim::devices::usb_bus& bus);
std::vector<uint8_t> describe_printer_driver(const pcsim::devices::printer_driver_model& model);

// The sum, modulo 10000h, of every byte but the checksum field's two.
uint16_t description_checksum(const std::vector<uint8_t>& file);

}  // namespace standins

#endif
