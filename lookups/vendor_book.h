// NAMEBOOK's vendor lookup in NAMEBOOK.DAT, read in place: the header, a few keys and one block.
#ifndef LOOKUPS_VENDOR_BOOK_H
#define LOOKUPS_VENDOR_BOOK_H

#include <stdint.h>

#include "lookups/book_layout.h"

enum book_result : uint8_t {
    book_found,    // the name is in the caller's buffer
    book_unknown,  // the book is sound and has no name for the ID
    book_missing,  // the file cannot be opened
    book_damaged,  // the file is not a sound book: wrong header, size or check, a block that is not the ID's or bad records
};

// Looks up the vendor `id` of `bus` in the book at `path`. On book_found, `name` holds the
// name (at most BOOK_NAME_LIMIT bytes) and a NUL. The file is closed again in every case.
book_result lookup_vendor_name(const char* path, uint8_t bus, uint16_t id, char name[BOOK_NAME_LIMIT + 1]);

#endif
