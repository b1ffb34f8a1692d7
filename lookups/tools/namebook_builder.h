// The making of NAMEBOOK.DAT from the PCI and USB ID lists.
#ifndef LOOKUPS_TOOLS_NAMEBOOK_BUILDER_H
#define LOOKUPS_TOOLS_NAMEBOOK_BUILDER_H

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace namebook_builder {

struct vendor_entry {
    uint8_t bus;       // book_bus
    uint16_t id;
    std::string name;  // code page 437, at most BOOK_NAME_LIMIT bytes
};

// The vendor lines of an ID list: four hex digits at the start of a line, two blanks, the name.
// Names become code page 437, lose blanks at their ends and are cut to BOOK_NAME_LIMIT bytes;
// an ID listed twice keeps its first name, and a vendor whose name is empty is left out.
std::vector<vendor_entry> read_vendor_list(std::istream& in, uint8_t bus);

// The file's bytes for the entries of both lists (in any order). Throws std::runtime_error when
// an ID occurs twice on one bus or the book would need more than BOOK_MAX_BLOCKS blocks.
std::vector<uint8_t> build_book(std::vector<vendor_entry> entries);

}  // namespace namebook_builder

#endif
