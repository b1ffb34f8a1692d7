// LEXIDESK's table of USB classes, subclasses and protocols, with short forms for 14 columns.
#ifndef LOOKUPS_CLASS_TABLE_H
#define LOOKUPS_CLASS_TABLE_H

#include <stdint.h>

constexpr uint16_t DESCRIPTION_COLUMNS = 14;

// Device classes that leave the description to the interface.
constexpr uint8_t CLASS_PER_INTERFACE = 0x00;
constexpr uint8_t CLASS_MISCELLANEOUS = 0xEF;
constexpr uint8_t CLASS_VENDOR_SPECIFIC = 0xFF;

struct usb_class_codes {
    uint8_t cls, subclass, protocol;
};

// The description of a device with the device codes `device` and the interface codes `interface`:
// by the interface when the device class is 0, EFh or FFh, else by the device. The most specific
// entry of the table wins (protocol, then subclass, then class); a class the table lacks gives
// "Class XXh". The text has at most DESCRIPTION_COLUMNS characters and lives in `buffer` or in
// the table.
const char* describe_device(usb_class_codes device, usb_class_codes interface, char buffer[DESCRIPTION_COLUMNS + 1]);

#endif
