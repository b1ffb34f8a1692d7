// NAMEBOOK's run: the argument text, the data file's path beside the program, the one text written.
#include "lookups/namebook.h"

#include "frame/dos.h"
#include "frame/scan.h"
#include "lookups/lookup_io.h"
#include "lookups/vendor_book.h"

namespace {

// Keyword, NUL, letter, NUL; an empty keyword ends the table.
constexpr char BUS_KEYWORDS[] = "PCI\0P\0USB\0U\0";

const char* vendor_text(uint8_t bus, uint16_t id, char* name) {
    // Static, as the cursor below: a local is reached through ESP at a prefix and a SIB byte an access.
    static char path[LOOKUP_PATH_SIZE];
    if (!data_file_path(BOOK_FILE_NAME, path)) return TEXT_BOOK_MISSING;
    switch (lookup_vendor_name(path, bus, id, name)) {
    case book_found:
        return name;
    case book_unknown:
        return TEXT_UNKNOWN_VENDOR;
    case book_missing:
        return TEXT_BOOK_MISSING;
    case book_damaged:
        break;
    }
    return TEXT_BOOK_DAMAGED;
}

}  // namespace

void run_namebook() {
    begin_lookup();
    // Static, as the lookups' buffers: a local is reached through ESP, at an address-size prefix
    // and a SIB byte for each access.
    static const char* cursor;
    cursor = command_tail;
    skip_blanks(&cursor);
    char letter = lookup_keyword(&cursor, BUS_KEYWORDS);
    uint16_t id;
    if (letter == 0 || !read_hex_number(&cursor, &id) || !finish_argument(&cursor)) {
        write_columns(TEXT_NAMEBOOK_USAGE, VENDOR_COLUMNS);
        return;
    }
    char name[BOOK_NAME_LIMIT + 1];
    write_columns(vendor_text(letter == 'P' ? bus_pci : bus_usb, id, name), VENDOR_COLUMNS);
}
