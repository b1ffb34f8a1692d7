// The layout of NAMEBOOK.DAT: a header, a tree of block keys, and fixed-size blocks of names.
#ifndef LOOKUPS_BOOK_LAYOUT_H
#define LOOKUPS_BOOK_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

// The file, all numbers little-endian:
//   book_header
//   the levels of a binary tree of book_node records, the top level (one node) first, the level
//   whose children are the blocks last. A level of n children has (n + 1) / 2 nodes: node j
//   stands for children 2j and 2j + 1, a node without a second child has BOOK_NO_KEY as its key.
//   A node holds the checksums of its children (the child nodes' bytes, or a whole block) and the
//   first key of its second child; the top node's checksum is in the header
//   block_count blocks of BOOK_BLOCK_SIZE bytes
// A block is a block_head, then record_count records (record_head and the name's bytes), each
// key above the one before, then zero bytes up to the block's end. The keys of the first child
// lie below the node's key, those of the second from it up, so the reader finds a name by
// reading one node a level and then one block, each checked against its parent's checksum.
// A node needs no first key of its own (its parent's range bounds it): 8 bytes a level, and a
// lookup of the real book (twelve levels) reads about 160 bytes, where a directory of 32-key
// segments over blocks of 256 bytes came to 510.

constexpr char BOOK_MAGIC[8] = {'N', 'A', 'M', 'E', 'B', 'O', 'O', 'K'};
constexpr uint8_t BOOK_FORMAT = 4;
// The key of a node's missing second child: above every key, so no search goes there.
constexpr uint32_t BOOK_NO_KEY = 0xFFFFFFFFu;
// A block holds the longest record: block_head, record_head and a name of BOOK_NAME_LIMIT bytes.
constexpr uint16_t BOOK_BLOCK_SIZE = 48;
// The most blocks a book has: at most BOOK_MAX_LEVELS levels.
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
    uint16_t block_count;    // 0Ch blocks (1 to BOOK_MAX_BLOCKS)
    uint16_t top_sum;        // 0Eh book_checksum of the top node
};
static_assert(sizeof(book_header) == 0x10);
static_assert(offsetof(book_header, block_count) == 0x0C);

struct [[gnu::packed]] book_node {
    uint16_t first_sum;   // 00h book_checksum of the first child
    uint32_t second_key;  // 02h the first key of the second child, or BOOK_NO_KEY
    uint16_t second_sum;  // 06h book_checksum of the second child, 0 without one
};
static_assert(sizeof(book_node) == 8);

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

// The nodes of the level above `children` children.
constexpr uint16_t book_level_above(uint16_t children) { return static_cast<uint16_t>((children + 1) / 2); }
// The levels of a book of `block_count` blocks: the top one has a single node.
constexpr uint16_t book_level_count(uint16_t block_count) {
    uint16_t levels = 1;
    for (uint16_t n = book_level_above(block_count); n > 1; n = book_level_above(n)) ++levels;
    return levels;
}
static_assert(book_level_count(BOOK_MAX_BLOCKS) <= BOOK_MAX_LEVELS);
// The offset of the first block: behind the header and the nodes of every level.
constexpr uint32_t book_blocks_offset(uint16_t block_count) {
    uint32_t nodes = 0;
    for (uint16_t n = block_count; n > 1 || nodes == 0;) nodes += n = book_level_above(n);
    return sizeof(book_header) + static_cast<uint32_t>(sizeof(book_node)) * nodes;
}
constexpr uint32_t book_block_offset(uint16_t block_count, uint16_t block) {
    return book_blocks_offset(block_count) + static_cast<uint32_t>(block) * BOOK_BLOCK_SIZE;
}
constexpr uint32_t book_file_size(uint16_t block_count) { return book_block_offset(block_count, block_count); }

// Rotate right by one bit, then add the byte: a change of any byte or of the bytes' order shows.
uint16_t book_checksum(const void* data, uint16_t length);

#endif
