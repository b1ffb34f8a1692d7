// Reads NAMEBOOK.DAT in place: the header, the index, one segment of the directory, then the one block that can hold the ID.
#include "lookups/vendor_book.h"

#include "frame/dos.h"

namespace {

// The header, the index, one segment of the directory and one block: the only parts of the book
// ever in memory. All static: in this code a local is reached through ESP, each access at the cost
// of an address-size prefix and a SIB byte.
book_header header;
book_index_entry index[BOOK_MAX_SEGMENTS];
uint32_t segment[BOOK_SEGMENT_KEYS];
static_assert(sizeof(segment[0]) == BOOK_KEY_SIZE);
uint8_t block[BOOK_BLOCK_SIZE];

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

// The last of `count` keys, `stride` bytes apart from `first`, that is not above `key`; -1 when
// the key lies before them all.
int16_t last_not_above(const void* first, uint16_t stride, uint16_t count, uint32_t key) {
    const uint8_t* at = static_cast<const uint8_t*>(first);
    int16_t found = -1;
    for (uint16_t i = 0; i < count && *reinterpret_cast<const uint32_t*>(at + i * stride) <= key; ++i)
        found = static_cast<int16_t>(i);
    return found;
}

// Walks the block's records in key order. Every record is checked up to the one that settles
// the answer: it stays inside the block, its name is printable and no longer than the limit,
// its key lies in the block's range and above the previous one.
book_result search_block(uint32_t first_key, uint32_t next_key, uint32_t key, char* name) {
    const block_head* head = reinterpret_cast<const block_head*>(block);
    if (book_checksum(block + sizeof(head->sum), BOOK_BLOCK_SIZE - sizeof(head->sum)) != head->sum)
        return book_damaged;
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
    // A cut or lengthened file is told by its size before any part is trusted.
    uint32_t size;
    if (!dos_lseek(handle, 0, SEEK_FROM_END, &size) || size != book_file_size(header.block_count))
        return book_damaged;

    // The index, by its checksum. Keys that do not rise would only misdirect the search to a block
    // whose records then do not fit their range: damage, found by the block's own checks.
    uint16_t segments = book_segment_count(header.block_count);
    uint16_t bytes = static_cast<uint16_t>(segments * sizeof(book_index_entry));
    if (!read_at(handle, book_index_offset(), index, bytes) || book_checksum(index, bytes) != header.index_sum)
        return book_damaged;
    int16_t g = last_not_above(index, sizeof(book_index_entry), segments, key);
    if (g < 0) return book_unknown;

    // The segment, by its checksum and its first key, which the index repeats.
    uint16_t first_block = static_cast<uint16_t>(g * BOOK_SEGMENT_KEYS);
    uint16_t keys = static_cast<uint16_t>(header.block_count - first_block);
    if (keys > BOOK_SEGMENT_KEYS) keys = BOOK_SEGMENT_KEYS;
    bytes = static_cast<uint16_t>(keys * BOOK_KEY_SIZE);
    if (!read_at(handle, book_directory_offset(header.block_count) + first_block * BOOK_KEY_SIZE, segment, bytes) ||
        book_checksum(segment, bytes) != index[g].segment_sum || segment[0] != index[g].first_key)
        return book_damaged;
    uint16_t k = static_cast<uint16_t>(last_not_above(segment, BOOK_KEY_SIZE, keys, key));

    if (!read_at(handle, book_block_offset(header.block_count, static_cast<uint16_t>(first_block + k)), block,
                 BOOK_BLOCK_SIZE))
        return book_damaged;
    // Above every key: the last block's range is open upwards.
    constexpr uint32_t BEYOND_ALL_KEYS = 0xFFFFFFFFu;
    uint32_t next_key = k + 1u < keys              ? segment[k + 1]
                        : g + 1 < static_cast<int16_t>(segments) ? index[g + 1].first_key
                                                    : BEYOND_ALL_KEYS;
    return search_block(segment[k], next_key, key, name);
}

}  // namespace

book_result lookup_vendor_name(const char* path, uint8_t bus, uint16_t id, char name[BOOK_NAME_LIMIT + 1]) {
    uint16_t handle;
    if (!dos_open(path, OPEN_READ_ONLY, &handle)) return book_missing;
    book_result result = search_book(handle, book_key(bus, id), name);
    dos_close(handle);
    return result;
}
