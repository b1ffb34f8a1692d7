// Reads NAMEBOOK.DAT in place: the header, one node of each level of its tree, then the one block that can hold the ID.
#include "lookups/vendor_book.h"

#include "frame/dos.h"

namespace {

// The header, the node last read and one block: the only parts of the book ever in memory. All
// static: in this code a local is reached through ESP, each access at the cost of an address-size
// prefix and a SIB byte.
book_header header;
book_node_entry node[BOOK_FANOUT];
uint8_t block[BOOK_BLOCK_SIZE];
// The entries of each level, the bottom one first.
uint16_t level_entries[BOOK_MAX_LEVELS];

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

// The last of the node's first `count` entries whose key is not above `key`; -1 when the key
// lies before them all.
int16_t last_not_above(uint16_t count, uint32_t key) {
    int16_t found = -1;
    for (uint16_t i = 0; i < count && node[i].first_key <= key; ++i) found = static_cast<int16_t>(i);
    return found;
}

// Walks the block's records in key order. Every record is checked up to the one that settles
// the answer: it stays inside the block, its name is printable and no longer than the limit,
// its key lies in the block's range and above the previous one.
book_result search_block(uint32_t first_key, uint32_t next_key, uint32_t key, char* name) {
    const block_head* head = reinterpret_cast<const block_head*>(block);
    uint16_t at = sizeof(block_head);
    uint32_t previous = first_key;
    for (uint16_t r = 0; r < head->record_count; ++r) {
        if (at + sizeof(record_head) > BOOK_BLOCK_SIZE) return book_damaged;
        const record_head* record = reinterpret_cast<const record_head*>(block + at);
        at = static_cast<uint16_t>(at + sizeof(record_head));
        uint32_t record_key = book_key(record->bus, record->id);
        bool in_order = r == 0 ? record_key == first_key : record_key > previous;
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
    uint32_t entries = 0;
    for (uint16_t n = header.block_count;; n = book_level_above(n)) {
        level_entries[level] = n;
        entries += n;
        if (n <= BOOK_FANOUT) break;
        ++level;
    }
    const uint16_t top = level;
    uint32_t size;
    if (!dos_lseek(handle, 0, SEEK_FROM_END, &size) ||
        size != sizeof(header) + entries * sizeof(book_node_entry) + static_cast<uint32_t>(header.block_count) * BOOK_BLOCK_SIZE)
        return book_damaged;

    // From the top down, one node a level: its checksum is its parent entry's (the header's for
    // the top), its first key the parent entry's key. Keys that do not rise would only misdirect
    // the search to a block whose records then do not fit their range: damage, found by the
    // block's own checks.
    uint32_t offset = sizeof(header);
    uint16_t first = 0;  // the node's first entry in its level
    uint16_t sum = header.top_sum;
    uint32_t first_key = 0;
    // Above every key: the last child's range is open upwards.
    uint32_t next_key = 0xFFFFFFFFu;
    for (;; --level) {
        uint16_t count = static_cast<uint16_t>(level_entries[level] - first);
        if (count > BOOK_FANOUT) count = BOOK_FANOUT;
        uint16_t bytes = static_cast<uint16_t>(count * sizeof(book_node_entry));
        if (!read_at(handle, offset + first * sizeof(book_node_entry), node, bytes) ||
            book_checksum(node, bytes) != sum || (level != top && node[0].first_key != first_key))
            return book_damaged;
        int16_t k = last_not_above(count, key);
        if (k < 0) return book_unknown;
        if (k + 1 < count) next_key = node[k + 1].first_key;
        first_key = node[k].first_key;
        sum = node[k].child_sum;
        offset += level_entries[level] * sizeof(book_node_entry);
        first = static_cast<uint16_t>(first + k);
        if (level == 0) break;
        first = static_cast<uint16_t>(first * BOOK_FANOUT);
    }

    if (!read_at(handle, offset + static_cast<uint32_t>(first) * BOOK_BLOCK_SIZE, block, BOOK_BLOCK_SIZE) ||
        book_checksum(block, BOOK_BLOCK_SIZE) != sum)
        return book_damaged;
    return search_block(first_key, next_key, key, name);
}

}  // namespace

book_result lookup_vendor_name(const char* path, uint8_t bus, uint16_t id, char name[BOOK_NAME_LIMIT + 1]) {
    uint16_t handle;
    if (!dos_open(path, OPEN_READ_ONLY, &handle)) return book_missing;
    book_result result = search_book(handle, book_key(bus, id), name);
    dos_close(handle);
    return result;
}
