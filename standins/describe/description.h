// The binary machine descriptions that the stand-in drivers load (standins/FORMAT.md), made from
// the virtual PC's own device models so that one machine file means the same to both.
#ifndef STANDINS_DESCRIBE_DESCRIPTION_H
#define STANDINS_DESCRIBE_DESCRIPTION_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pcsim/devices/printer_ports.h"
#include "pcsim/devices/usb_bus.h"
#include "standins/description.h"

namespace standins {

constexpr uint8_t DSC_MAGIC[4] = {0x44, 0x53, 0x43, 0x1A};   // "DSC", Ctrl-Z
constexpr uint8_t DSC_VERSION = 1;
constexpr uint8_t DSC_KIND_USB = 1;
constexpr uint8_t DSC_KIND_PRINTER = 2;
constexpr size_t DSC_MAX_LENGTH = DESCRIPTION_LENGTH_MAX;   // what a stand-in loads

// Header offsets.
constexpr size_t DSC_HEADER_VERSION = 0x04;
constexpr size_t DSC_HEADER_KIND = 0x05;
constexpr size_t DSC_HEADER_LENGTH = 0x06;
constexpr size_t DSC_HEADER_CHECKSUM = 0x08;
constexpr size_t DSC_HEADER_SIZE = 0x0C;

// Body and record sizes.
constexpr size_t DSC_USB_BODY_SIZE = 24;
constexpr size_t DSC_HOST_SIZE = 12;
constexpr size_t DSC_DEVICE_SIZE = 22;
constexpr size_t DSC_INTERFACE_SIZE = 5;
constexpr size_t DSC_SETTING_SIZE = 5;
constexpr size_t DSC_OVERRIDE_SIZE = 16;
constexpr size_t DSC_NOTIFY_SIZE = 17;
constexpr size_t DSC_PRINTER_BODY_SIZE = 66;
constexpr size_t DSC_PORT_SIZE = 6;
constexpr size_t DSC_ATTACHED_SIZE = 22;

// Register bits of a patch or an override: which of AX, BX, CX, DX are replaced.
constexpr uint8_t DSC_REG_AX = 0x01, DSC_REG_BX = 0x02, DSC_REG_CX = 0x04, DSC_REG_DX = 0x08;

// A machine file section the format cannot hold (for example a description longer than a stand-in loads).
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
