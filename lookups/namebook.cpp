// NAMEBOOK's run: the argument text, the data file's path beside the program, the one text written.
#include "lookups/namebook.h"

#include "frame/dos.h"
#include "frame/scan.h"
#include "lookups/lookup_io.h"
#include "lookups/vendor_book.h"

namespace {

// Keyword, NUL, letter, NUL; an empty keyword ends the table.
constexpr char BUS_KEYWORDS[] = "PCI\0P\0USB\0U\0";
// A DOS program path is at most 67 characters plus drive; this leaves room for any of them.
constexpr uint16_t PATH_SIZE = 128;

// The program's own directory and BOOK_FILE_NAME, or the bare name (the current directory) when
// DOS gives no program path. 0 when the directory and the name do not fit.
int book_path(char path[PATH_SIZE]) {
    uint16_t directory_end = 0;
    if (dos_program_path_bytes(path, PATH_SIZE - 1)) {
        path[PATH_SIZE - 1] = '\0';
        for (uint16_t i = 0; path[i] != '\0'; ++i)
            if (path[i] == '\\' || path[i] == ':') directory_end = static_cast<uint16_t>(i + 1);
    }
    for (uint16_t i = 0; BOOK_FILE_NAME[i] != '\0'; ++i) {
        if (directory_end + i >= PATH_SIZE - 1) return 0;
        path[directory_end + i] = BOOK_FILE_NAME[i];
    }
    path[directory_end + sizeof(BOOK_FILE_NAME) - 1] = '\0';
    return 1;
}

const char* vendor_text(uint8_t bus, uint16_t id, char* name) {
    char path[PATH_SIZE];
    if (!book_path(path)) return TEXT_BOOK_MISSING;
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
    const char* cursor = command_tail;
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
