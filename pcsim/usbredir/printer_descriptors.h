// The descriptors of a USB printer: one configuration with one printer-class interface (a bulk OUT
// endpoint, and a bulk IN endpoint when the printer is bidirectional), and the three strings that
// name it, taken from its IEEE 1284 Device ID.
#ifndef PCSIM_USBREDIR_PRINTER_DESCRIPTORS_H
#define PCSIM_USBREDIR_PRINTER_DESCRIPTORS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim::usbredir {

constexpr uint8_t USB_CLASS_PRINTER = 0x07;
constexpr uint8_t PRINTER_SUBCLASS = 0x01;
constexpr uint8_t PRINTER_PROTOCOL_UNIDIRECTIONAL = 0x01;
constexpr uint8_t PRINTER_PROTOCOL_BIDIRECTIONAL = 0x02;

constexpr uint8_t BULK_OUT_ENDPOINT = 0x01;
constexpr uint8_t BULK_IN_ENDPOINT = 0x82;
constexpr uint16_t FULL_SPEED_BULK_PACKET = 64;
constexpr uint8_t CONTROL_PACKET = 64;
constexpr uint8_t PRINTER_CONFIGURATION = 1;
constexpr uint8_t PRINTER_INTERFACE = 0;

constexpr uint8_t DESCRIPTOR_DEVICE = 1;
constexpr uint8_t DESCRIPTOR_CONFIGURATION = 2;
constexpr uint8_t DESCRIPTOR_STRING = 3;
constexpr uint16_t LANGUAGE_US_ENGLISH = 0x0409;

// Who the printer says it is on the bus.
struct printer_identity {
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    uint16_t device_release = 0x0100;   // bcdDevice
    uint8_t protocol = PRINTER_PROTOCOL_BIDIRECTIONAL;
    std::string manufacturer;           // string 1, empty = none
    std::string product;                // string 2, empty = none
    std::string serial;                 // string 3, empty = none
};

// A bidirectional printer has the bulk IN pipe.
inline bool bidirectional(const printer_identity& id) { return id.protocol == PRINTER_PROTOCOL_BIDIRECTIONAL; }

// The vendor ID of the maker a Device ID's MFG field names (HP, Epson), else nullopt.
std::optional<uint16_t> maker_vendor_id(const std::string& manufacturer);
// A Device ID field by key ("MFG" or "MANUFACTURER", "MDL" or "MODEL", "SN" or "SERN"), "" when absent.
// `text` is the Device ID without its two length bytes.
std::string device_id_field(const std::string& text, const char* key, const char* long_key);
// The identity a printer with this Device ID text shows: strings from MFG, MDL and SN, the
// maker's vendor ID when MFG names a known maker (else `fallback_vendor`).
printer_identity identity_from_device_id(const std::string& text, uint16_t fallback_vendor, uint16_t product_id,
                                         uint8_t protocol);

std::vector<uint8_t> device_descriptor(const printer_identity& id);
// The configuration with its interface and endpoint descriptors, as GET_DESCRIPTOR returns it whole.
std::vector<uint8_t> configuration_descriptor(const printer_identity& id);
// String `index` (0 = the language list); nullopt for an index the printer has no string for.
std::optional<std::vector<uint8_t>> string_descriptor(const printer_identity& id, uint8_t index);

}  // namespace pcsim::usbredir

#endif
