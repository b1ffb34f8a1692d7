// Small NAMEBOOK.DAT files for the tests, made by the same builder as the real one.
#ifndef TESTS_UNIT_LOOKUPS_BOOK_FIXTURE_H
#define TESTS_UNIT_LOOKUPS_BOOK_FIXTURE_H

#include <string>
#include <vector>

#include "lookups/book_layout.h"
#include "lookups/tools/namebook_builder.h"

inline std::string book_bytes(const std::vector<namebook_builder::vendor_entry>& entries) {
    std::vector<uint8_t> bytes = namebook_builder::build_book(entries);
    return std::string(bytes.begin(), bytes.end());
}

// `count` USB vendors with IDs 0010h, 0020h, ... and names "Vendor 1" ... of growing length, so
// that the book spans several blocks.
inline std::vector<namebook_builder::vendor_entry> many_usb_vendors(int count) {
    std::vector<namebook_builder::vendor_entry> entries;
    for (int i = 1; i <= count; ++i) {
        std::string name = "Vendor " + std::to_string(i) + std::string(static_cast<size_t>(i % 30), '*');
        entries.push_back({bus_usb, static_cast<uint16_t>(i * 0x10), name});
    }
    return entries;
}

#endif
