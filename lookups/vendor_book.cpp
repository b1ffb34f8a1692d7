// Reads NAMEBOOK.DAT in place: the header, one node of each level of its tree, then the one block that can hold the ID.
#include "lookups/vendor_book.h"

#include "frame/dos.h"

namespace {

// The header, the node last read and one block: the only parts of the book ever in memory. All
// static: in this code a local is reached through ESP, each access at the cost of an address-size
// prefix and a SIB byte.
book_header header;
book_node node;
uint8_t block[BOOK_BLOCK_SIZE];
// The nodes of each level, the bottom one first.
uint16_t level_nodes[BOOK_MAX_LEVELS];

bool read_exactly(uint16_t handle, void* dest, uint16_t length) { return dos_read(handle, dest, length) == length; }

bool read_at(uint16_t handle, uint32_t offset, void* dest, uint16_t length) {
    uint32_t position;
    return dos_lseek(handle, offset, SEEK_FROM_START, &position) && read_exactly(handle, dest, length);
}

bool header_sound() {
    for (uint16_t i = 0; i < sizeof(BOOK_MAGIC); ++i)
        if (header.magic[i] != BOOK_MAGIC[i]) return false;
    return header.format == BOOK_FORMAT && header.name_limit <= BOOK_NAME_LIMIT &&
           header.block_size == BOOK_BLOCK_SIZE && header.block_count != 0 &&
           header.block_count <= BOOK_MAX_BLOCKS;
}

// Walks the block's records in key order. Every record is checked up to the one that settles
// the answer: it stays inside the block, its name is printable and no longer than the limit,
// its key lies in the block's range and above the previous one.
book_result search_block(uint32_t lowest_key, uint32_t next_key, uint32_t key, char* name) {
    const block_head* head = reinterpret_cast<const block_head*>(block);
    uint16_t at = sizeof(block_head);
    uint32_t previous = lowest_key;
    for (uint16_t r = 0; r < head->record_count; ++r) {
        if (at + sizeof(record_head) > BOOK_BLOCK_SIZE) return book_damaged;
        const record_head* record = reinterpret_cast<const record_head*>(block + at);
        at = static_cast<uint16_t>(at + sizeof(record_head));
        uint32_t record_key = book_key(record->bus, record->id);
        bool in_order = record_key > previous || (r == 0 && record_key == previous);
        if (!in_order || record_key >= next_key || record->length > BOOK_NAME_LIMIT ||
            at + record->length > BOOK_BLOCK_SIZE)
            return book_damaged;
        // Each name is checked as it is copied; only the one found is the caller's to read.
        for (uint16_t i = 0; i < record->length; ++i) {
            if (block[at + i] < BOOK_FIRST_NAME_BYTE) return book_damaged;
            name[i] = static_cast<char>(block[at + i]);
        }
        name[record->length] = '\0';
        if (record_key == key) return book_found;
        if (record_key > key) return book_unknown;
        previous = record_key;
        at = static_cast<uint16_t>(at + record->length);
    }
    return book_unknown;
}

book_result search_book(uint16_t handle, uint32_t key, char* name) {
    if (!read_exactly(handle, &header, sizeof(header)) || !header_sound()) return book_damaged;
    // The levels' sizes, and with them the file's: a cut or lengthened file is told by its size
    // before any part is trusted.
    uint16_t level = 0;
    uint32_t nodes = 0;
    for (uint16_t n = header.block_count;;) {
        n = book_level_above(n);
        level_nodes[level] = n;
        nodes += n;
        if (n == 1) break;
        ++level;
    }
    uint32_t size;
    if (!dos_lseek(handle, 0, SEEK_FROM_END, &size) ||
        size != sizeof(header) + nodes * sizeof(book_node) + static_cast<uint32_t>(header.block_count) * BOOK_BLOCK_SIZE)
        return book_damaged;

    // From the top down, one node a level, each by the checksum its parent holds (the header's
    // for the top); the key's range narrows at each. Keys that do not rise would only misdirect
    // the search to a block whose records then do not fit their range: damage, found by the
    // block's own checks.
    uint32_t offset = sizeof(header);
    uint16_t child = 0;
    uint16_t sum = header.top_sum;
    uint32_t lowest_key = 0;
    uint32_t next_key = BOOK_NO_KEY;
    for (;; --level) {
        if (!read_at(handle, offset + child * sizeof(book_node), &node, sizeof(node)) ||
            book_checksum(&node, sizeof(node)) != sum)
            return book_damaged;
        offset += level_nodes[level] * sizeof(book_node);
        child = static_cast<uint16_t>(child * 2);
        if (key >= node.second_key) {
            lowest_key = node.second_key;
            sum = node.second_sum;
            ++child;
        } else {
            next_key = node.second_key;
            sum = node.first_sum;
        }
        if (level == 0) break;
    }

    if (!read_at(handle, offset + static_cast<uint32_t>(child) * BOOK_BLOCK_SIZE, block, BOOK_BLOCK_SIZE) ||
        book_checksum(block, BOOK_BLOCK_SIZE) != sum)
        return book_damaged;
    return search_block(lowest_key, next_key, key, name);
}

}  // namespace

book_result lookup_vendor_name(const char* path, uint8_t bus, uint16_t id, char name[BOOK_NAME_LIMIT + 1]) {
    uint16_t handle;
    if (!dos_open(path, OPEN_READ_ONLY, &handle)) return book_missing;
    book_result result = search_book(handle, book_key(bus, id), name);
    dos_close(handle);
    return result;
}
