// Reads NAMEBOOK.DAT in place: the header, the directory, then the one block that can hold the ID.
#include "lookups/vendor_book.h"

#include "frame/dos.h"

namespace {

// The directory and one block: the only parts of the book ever in memory.
uint32_t directory[BOOK_MAX_BLOCKS];
static_assert(sizeof(directory[0]) == BOOK_KEY_SIZE);
uint8_t block[BOOK_BLOCK_SIZE];

bool read_exactly(uint16_t handle, void* dest, uint16_t length) { return dos_read(handle, dest, length) == length; }

bool header_sound(const book_header& header) {
    for (uint16_t i = 0; i < sizeof(BOOK_MAGIC); ++i)
        if (header.magic[i] != BOOK_MAGIC[i]) return false;
    return header.format == BOOK_FORMAT && header.name_limit <= BOOK_NAME_LIMIT &&
           header.block_size == BOOK_BLOCK_SIZE && header.block_count != 0 &&
           header.block_count <= BOOK_MAX_BLOCKS;
}

// Reads and checks the directory: its checksum, and keys that rise strictly.
bool read_directory(uint16_t handle, const book_header& header) {
    uint16_t bytes = static_cast<uint16_t>(header.block_count * BOOK_KEY_SIZE);
    if (!read_exactly(handle, directory, bytes)) return false;
    if (book_checksum(directory, bytes) != header.directory_sum) return false;
    for (uint16_t i = 1; i < header.block_count; ++i)
        if (directory[i] <= directory[i - 1]) return false;
    return true;
}

// The last block whose first key is not above `key`; -1 when the key lies before the first.
int16_t block_for(uint16_t block_count, uint32_t key) {
    int16_t low = 0;
    int16_t high = static_cast<int16_t>(block_count - 1);
    int16_t found = -1;
    while (low <= high) {
        int16_t middle = static_cast<int16_t>((low + high) / 2);
        if (directory[middle] <= key) {
            found = middle;
            low = static_cast<int16_t>(middle + 1);
        } else {
            high = static_cast<int16_t>(middle - 1);
        }
    }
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
        for (uint16_t i = 0; i < record->length; ++i)
            if (block[at + i] < BOOK_FIRST_NAME_BYTE) return book_damaged;
        if (record_key == key) {
            for (uint16_t i = 0; i < record->length; ++i) name[i] = static_cast<char>(block[at + i]);
            name[record->length] = '\0';
            return book_found;
        }
        if (record_key > key) return book_unknown;
        previous = record_key;
        at = static_cast<uint16_t>(at + record->length);
    }
    return book_unknown;
}

book_result search_book(uint16_t handle, uint32_t key, char* name) {
    book_header header;
    if (!read_exactly(handle, &header, sizeof(header)) || !header_sound(header)) return book_damaged;
    // A cut or lengthened file is told by its size before any block is trusted.
    uint32_t size;
    uint32_t position;
    if (!dos_lseek(handle, 0, SEEK_FROM_END, &size) || size != book_file_size(header.block_count))
        return book_damaged;
    if (!dos_lseek(handle, book_directory_offset(), SEEK_FROM_START, &position) || !read_directory(handle, header))
        return book_damaged;
    int16_t n = block_for(header.block_count, key);
    if (n < 0) return book_unknown;
    uint16_t index = static_cast<uint16_t>(n);
    if (!dos_lseek(handle, book_block_offset(header.block_count, index), SEEK_FROM_START, &position) ||
        !read_exactly(handle, block, BOOK_BLOCK_SIZE))
        return book_damaged;
    // Above every key: the last block's range is open upwards.
    constexpr uint32_t BEYOND_ALL_KEYS = 0xFFFFFFFFu;
    uint32_t next_key = index + 1u < header.block_count ? directory[index + 1] : BEYOND_ALL_KEYS;
    return search_block(directory[index], next_key, key, name);
}

}  // namespace

book_result lookup_vendor_name(const char* path, uint8_t bus, uint16_t id, char name[BOOK_NAME_LIMIT + 1]) {
    uint16_t handle;
    if (!dos_open(path, OPEN_READ_ONLY, &handle)) return book_missing;
    book_result result = search_book(handle, book_key(bus, id), name);
    dos_close(handle);
    return result;
}
