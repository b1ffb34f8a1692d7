// LEXIDESK's texts as the build knows them: the classes of usb.ids with short forms for 14 columns,
// the USB host driver's error codes and the transfer descriptor status bits, for 20 columns.
#ifndef LOOKUPS_TOOLS_DESK_TABLES_H
#define LOOKUPS_TOOLS_DESK_TABLES_H

#include <cstdint>
#include <span>

#include "lookups/class_table.h"
#include "lookups/desk_layout.h"
#include "lookups/error_texts.h"

namespace desk_tables {

struct class_entry {
    uint8_t cls, subclass, protocol;
    class_match match;
    // A longer text does not compile.
    char text[DESCRIPTION_COLUMNS + 1];
};

struct code_text {
    uint16_t code;
    // A longer text does not compile.
    char text[ERROR_TEXT_COLUMNS + 1];
};

std::span<const class_entry> classes();
std::span<const code_text> driver_errors();
// In the order of how much a bit tells.
std::span<const code_text> td_status_bits();

}  // namespace desk_tables

#endif
