// Reads NAMEBOOK.DAT in place: the header, the keys a binary search steps on, then the one block that covers the ID.
#include "lookups/vendor_book.h"

#include "frame/dos.h"
#include "lookups/part_check.h"

namespace {

// The header, the key last read and one block: the only parts of the book ever in memory. All
// static: in this code a local is reached through ESP, each access at the cost of an address-size
// prefix and a SIB byte.
book_header header;
uint16_t key;
uint8_t block[BOOK_BLOCK_SIZE];
uint16_t handle;

bool read_at(uint32_t offset, void* dest, uint16_t length) {
    uint32_t position;
    return dos_lseek(handle, offset, SEEK_FROM_START, &position) && dos_read(handle, dest, length) == length;
}

bool header_sound() {
    for (uint16_t i = 0; i < sizeof(BOOK_MAGIC); ++i)
        if (header.magic[i] != BOOK_MAGIC[i]) return false;
    return header.format == BOOK_FORMAT && header.block_count != 0 && header.block_count <= BOOK_MAX_BLOCKS &&
           part_check(part_check_start(BOOK_HEADER_PLACE), header.magic, sizeof(header) - sizeof(header.check)) ==
               header.check;
}

// Walks the block's records in ID order. Every record is checked up to the one that settles
// the answer: it stays inside the block, its name is printable and no longer than the limit,
// its ID lies in the block's range and above the previous one.
book_result search_block(uint16_t id, char* name) {
    const block_head* head = reinterpret_cast<const block_head*>(block);
    uint16_t at = sizeof(block_head);
    uint16_t previous = head->low;
    for (uint16_t r = 0; r < head->record_count; ++r) {
        if (at + sizeof(record_head) > BOOK_BLOCK_SIZE) return book_damaged;
        const record_head* record = reinterpret_cast<const record_head*>(block + at);
        at = static_cast<uint16_t>(at + sizeof(record_head));
        bool in_order = record->id > previous || (r == 0 && record->id == previous);
        if (!in_order || record->id > head->high || record->length > BOOK_NAME_LIMIT ||
            at + record->length > BOOK_BLOCK_SIZE)
            return book_damaged;
        // Each name is checked as it is copied; only the one found is the caller's to read.
        for (uint16_t i = 0; i < record->length; ++i) {
            if (block[at + i] < BOOK_FIRST_NAME_BYTE) return book_damaged;
            name[i] = static_cast<char>(block[at + i]);
        }
        name[record->length] = '\0';
        if (record->id == id) return book_found;
        if (record->id > id) return book_unknown;
        previous = record->id;
        at = static_cast<uint16_t>(at + record->length);
    }
    return book_unknown;
}

book_result search_book(uint8_t bus, uint16_t id, char* name) {
    if (!read_at(0, &header, sizeof(header)) || !header_sound()) return book_damaged;
    // A cut or lengthened file is told by its size before any block is trusted.
    uint32_t size;
    if (!dos_lseek(handle, 0, SEEK_FROM_END, &size) || size != book_file_size(header.block_count))
        return book_damaged;
    const book_bus_blocks& blocks = header.buses[bus];
    if (blocks.block_count == 0) return book_unknown;
    if (static_cast<uint32_t>(blocks.first_block) + blocks.block_count > header.block_count) return book_damaged;

    // The last of the bus's blocks whose key is at or below the ID (the first covers 0000h up).
    uint16_t low = 0;
    uint16_t high = blocks.block_count;
    while (high - low > 1) {
        uint16_t middle = static_cast<uint16_t>((low + high) / 2);
        if (!read_at(book_key_offset(static_cast<uint16_t>(blocks.first_block + middle)), &key, sizeof(key)))
            return book_damaged;
        if (key <= id) low = middle;
        else high = middle;
    }
    uint16_t number = static_cast<uint16_t>(blocks.first_block + low);
    const block_head* head = reinterpret_cast<const block_head*>(block);
    if (!read_at(book_block_offset(header.block_count, number), block, BOOK_BLOCK_SIZE) ||
        part_check(part_check_start(book_block_place(number)), block + sizeof(head->check),
                   BOOK_BLOCK_SIZE - sizeof(head->check)) != head->check ||
        id < head->low || id > head->high)
        return book_damaged;
    return search_block(id, name);
}

}  // namespace

book_result lookup_vendor_name(const char* path, uint8_t bus, uint16_t id, char name[BOOK_NAME_LIMIT + 1]) {
    if (!dos_open(path, OPEN_READ_ONLY, &handle)) return book_missing;
    book_result result = search_book(bus, id, name);
    dos_close(handle);
    return result;
}
