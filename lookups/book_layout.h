// The layout of NAMEBOOK.DAT: a header, a tree of block keys, and fixed-size blocks of names.
#ifndef LOOKUPS_BOOK_LAYOUT_H
#define LOOKUPS_BOOK_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

// The file, all numbers little-endian:
//   book_header
//   the levels of a tree of book_node_entry records, the top level first, the blocks' own level
//   last: the bottom level has one entry per block, and each level above has one entry per
//   BOOK_FANOUT entries of the level below it (a node; the last node of a level may be shorter).
//   An entry holds the first key of its child (a node of the level below, or a block) and the
//   child's checksum; the top level's checksum is in the header
//   block_count blocks of BOOK_BLOCK_SIZE bytes
// A block is a block_head, then record_count records (record_head and the name's bytes), each
// key above the one before, then zero bytes up to the block's end. Every key of a child lies
// between its entry's key and the key of the entry after it, so the reader finds a name by
// reading one node a level and then one block, each checked against its parent's checksum.
// The smallest nodes and blocks read the fewest bytes: each level of the real book (twelve of
// them) adds 12 bytes, and a lookup comes to about 210 bytes, where nodes of 4 entries over
// blocks of 64 bytes came to about 220 and a directory of 32-key segments over blocks of 256
// bytes to 510. A node of two also halves without a division.

constexpr char BOOK_MAGIC[8] = {'N', 'A', 'M', 'E', 'B', 'O', 'O', 'K'};
constexpr uint8_t BOOK_FORMAT = 4;
// A block holds the longest record: block_head, record_head and a name of BOOK_NAME_LIMIT bytes.
constexpr uint16_t BOOK_BLOCK_SIZE = 48;
// The entries of a node, and the most blocks a book has: at most BOOK_MAX_LEVELS levels.
constexpr uint16_t BOOK_FANOUT = 2;
constexpr uint16_t BOOK_MAX_BLOCKS = 8192;
constexpr uint16_t BOOK_MAX_LEVELS = 13;
// A stored name has at most this many bytes: the column width the lookup writes.
constexpr uint8_t BOOK_NAME_LIMIT = 40;
// Names are code page 437 text without control characters.
constexpr uint8_t BOOK_FIRST_NAME_BYTE = 0x20;

// Which list an ID comes from; PCI names sort before USB names.
enum book_bus : uint8_t { bus_pci = 0, bus_usb = 1 };

constexpr uint32_t book_key(uint8_t bus, uint16_t id) { return static_cast<uint32_t>(bus) << 16 | id; }

struct [[gnu::packed]] book_header {
    char magic[8];           // 00h "NAMEBOOK"
    uint8_t format;          // 08h BOOK_FORMAT
    uint8_t name_limit;      // 09h longest name, at most BOOK_NAME_LIMIT
    uint16_t block_size;     // 0Ah BOOK_BLOCK_SIZE
    uint16_t block_count;    // 0Ch blocks, and entries of the bottom level (1 to BOOK_MAX_BLOCKS)
    uint16_t top_sum;        // 0Eh book_checksum of the top level's entries
};
static_assert(sizeof(book_header) == 0x10);
static_assert(offsetof(book_header, block_count) == 0x0C);

struct [[gnu::packed]] book_node_entry {
    uint32_t first_key;  // 00h the first key of the child
    uint16_t child_sum;  // 04h book_checksum of the child's bytes: its entries, or the whole block
};
static_assert(sizeof(book_node_entry) == 6);

struct [[gnu::packed]] block_head {
    uint8_t record_count;  // 00h
};
static_assert(sizeof(block_head) == 1);

struct [[gnu::packed]] record_head {
    uint8_t bus;     // 00h book_bus
    uint16_t id;     // 01h vendor ID
    uint8_t length;  // 03h bytes of the name that follow, no NUL
};
static_assert(sizeof(record_head) == 4);
static_assert(offsetof(record_head, length) == 3);
static_assert(sizeof(block_head) + sizeof(record_head) + BOOK_NAME_LIMIT <= BOOK_BLOCK_SIZE);

// The entries of the level above one of `entries` entries.
constexpr uint16_t book_level_above(uint16_t entries) {
    return static_cast<uint16_t>((entries + BOOK_FANOUT - 1) / BOOK_FANOUT);
}
// The levels of a book of `block_count` blocks: the top one has at most BOOK_FANOUT entries.
constexpr uint16_t book_level_count(uint16_t block_count) {
    uint16_t levels = 1;
    for (uint16_t n = block_count; n > BOOK_FANOUT; n = book_level_above(n)) ++levels;
    return levels;
}
static_assert(book_level_count(BOOK_MAX_BLOCKS) <= BOOK_MAX_LEVELS);
// The offset of the first block: behind the header and the entries of every level.
constexpr uint32_t book_blocks_offset(uint16_t block_count) {
    uint32_t entries = block_count;
    for (uint16_t n = block_count; n > BOOK_FANOUT;) entries += n = book_level_above(n);
    return sizeof(book_header) + static_cast<uint32_t>(sizeof(book_node_entry)) * entries;
}
constexpr uint32_t book_block_offset(uint16_t block_count, uint16_t block) {
    return book_blocks_offset(block_count) + static_cast<uint32_t>(block) * BOOK_BLOCK_SIZE;
}
constexpr uint32_t book_file_size(uint16_t block_count) { return book_block_offset(block_count, block_count); }

// Rotate right by one bit, then add the byte: a change of any byte or of the bytes' order shows.
uint16_t book_checksum(const void* data, uint16_t length);

#endif
