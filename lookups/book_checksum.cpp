// The checksum that guards the parts of NAMEBOOK.DAT and LEXIDESK.DAT: index, directory, blocks, sections.
#include "lookups/book_layout.h"

uint16_t book_checksum(const void* data, uint16_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint16_t sum = 0;
    for (uint16_t i = 0; i < length; ++i) sum = static_cast<uint16_t>(((sum >> 1) | (sum << 15)) + bytes[i]);
    return sum;
}
