// LEXIDESK's descriptions of USB classes, subclasses and protocols, short forms for 14 columns.
#ifndef LOOKUPS_CLASS_TABLE_H
#define LOOKUPS_CLASS_TABLE_H

#include <stdint.h>

#include "lookups/desk_layout.h"

constexpr uint16_t DESCRIPTION_COLUMNS = DESK_DESCRIPTION_WIDTH;

// Written in place of a description when LEXIDESK.DAT cannot be opened, or is not sound.
constexpr char TEXT_DESCRIPTION_DESK_MISSING[] = "Missing .DAT";
constexpr char TEXT_DESCRIPTION_DESK_DAMAGED[] = "Damaged .DAT";

// Device classes that leave the description to the interface.
constexpr uint8_t CLASS_PER_INTERFACE = 0x00;
constexpr uint8_t CLASS_MISCELLANEOUS = 0xEF;
constexpr uint8_t CLASS_VENDOR_SPECIFIC = 0xFF;

struct usb_class_codes {
    uint8_t cls, subclass, protocol;
};

// The description of a device with the device codes `device` and the interface codes `interface`:
// by the interface when the device class is 0, EFh or FFh, else by the device. The most specific
// entry of the class's section of LEXIDESK.DAT wins (protocol, then subclass, then class); a class
// the file lacks gives "Class XXh". The text has at most DESCRIPTION_COLUMNS characters and lives
// in `buffer`, or is one of the fixed texts above.
const char* describe_device(const usb_class_codes& device, const usb_class_codes& interface,
                            char buffer[DESCRIPTION_COLUMNS + 1]);

#endif
