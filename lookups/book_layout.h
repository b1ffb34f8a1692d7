// The layout of NAMEBOOK.DAT: a header, the first ID of every block, and blocks of names.
#ifndef LOOKUPS_BOOK_LAYOUT_H
#define LOOKUPS_BOOK_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

// The file, all numbers little-endian:
//   book_header, with the first block and the block count of each bus
//   block_count keys: the first ID that each block covers, the PCI blocks first
//   zero bytes up to the next multiple of BOOK_BLOCK_SIZE
//   block_count blocks of BOOK_BLOCK_SIZE bytes
// The blocks of a bus cover all its IDs, each a range of them: from its key up to the key of the
// bus's next block (FFFFh for the last); the first block of a bus starts at 0000h. A block is a
// block_head (its range, its record count), then its records (record_head and the name's bytes),
// each ID above the one before, then zero bytes up to its end.
//
// A lookup reads the header, finds the block by a binary search over the bus's keys (one key a
// step) and reads that block: the header and the keys lie in the first sectors, which stay in
// DOS's buffers from one lookup to the next, and a block is half a sector that never straddles
// two. The header and every block carry a part_check from their place (the block's number + 1),
// so the header, a block and its place are sound or the book is damaged. The keys need no check
// of their own: they only steer the search, and the block found must cover the ID by its own
// checked range, or the book is damaged.

constexpr char BOOK_MAGIC[8] = {'N', 'A', 'M', 'E', 'B', 'O', 'O', 'K'};
constexpr uint8_t BOOK_FORMAT = 5;
// Half a sector: a block read goes through DOS's buffers and never needs two sectors.
constexpr uint16_t BOOK_BLOCK_SIZE = 256;
// The most blocks a reader takes: keys in the first 16 sectors.
constexpr uint16_t BOOK_MAX_BLOCKS = 4096;
// A stored name has at most this many bytes: the column width the lookup writes.
constexpr uint8_t BOOK_NAME_LIMIT = 40;
// Names are code page 437 text without control characters.
constexpr uint8_t BOOK_FIRST_NAME_BYTE = 0x20;
// The place of the header's check; block n has the place n + 1.
constexpr uint16_t BOOK_HEADER_PLACE = 0;

// Which list an ID comes from; its blocks and keys stand in this order.
enum book_bus : uint8_t { bus_pci = 0, bus_usb = 1, book_bus_count = 2 };

struct [[gnu::packed]] book_bus_blocks {
    uint16_t first_block;  // 00h the bus's first block (and key)
    uint16_t block_count;  // 02h its blocks, 0 for a bus with no names
};
static_assert(sizeof(book_bus_blocks) == 4);

struct [[gnu::packed]] book_header {
    uint32_t check;                          // 00h part_check of 04h-17h from BOOK_HEADER_PLACE
    char magic[8];                           // 04h "NAMEBOOK"
    uint8_t format;                          // 0Ch BOOK_FORMAT
    uint8_t reserved_0d;                     // 0Dh 0
    uint16_t block_count;                    // 0Eh blocks of both buses (1 to BOOK_MAX_BLOCKS)
    book_bus_blocks buses[book_bus_count];   // 10h by book_bus
};
static_assert(sizeof(book_header) == 0x18);
static_assert(offsetof(book_header, buses) == 0x10);

struct [[gnu::packed]] block_head {
    uint32_t check;        // 00h part_check of 04h to the block's end, from the block's number + 1
    uint16_t low;          // 04h the first ID the block covers
    uint16_t high;         // 06h the last ID it covers
    uint8_t record_count;  // 08h
};
static_assert(sizeof(block_head) == 9);

struct [[gnu::packed]] record_head {
    uint16_t id;     // 00h vendor ID
    uint8_t length;  // 02h bytes of the name that follow, no NUL
};
static_assert(sizeof(record_head) == 3);
static_assert(sizeof(block_head) + sizeof(record_head) + BOOK_NAME_LIMIT <= BOOK_BLOCK_SIZE);

// The offset of block `block`'s key, and of the first block: behind the header and the keys.
constexpr uint32_t book_key_offset(uint16_t block) { return sizeof(book_header) + 2u * block; }
constexpr uint32_t book_blocks_offset(uint16_t block_count) {
    return (book_key_offset(block_count) + BOOK_BLOCK_SIZE - 1) / BOOK_BLOCK_SIZE * BOOK_BLOCK_SIZE;
}
constexpr uint32_t book_block_offset(uint16_t block_count, uint16_t block) {
    return book_blocks_offset(block_count) + static_cast<uint32_t>(block) * BOOK_BLOCK_SIZE;
}
constexpr uint32_t book_file_size(uint16_t block_count) { return book_block_offset(block_count, block_count); }
constexpr uint16_t book_block_place(uint16_t block) { return static_cast<uint16_t>(block + 1); }

#endif
