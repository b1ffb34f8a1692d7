// The layout of NAMEBOOK.DAT: a header, a directory of block keys, and fixed-size blocks of names.
#ifndef LOOKUPS_BOOK_LAYOUT_H
#define LOOKUPS_BOOK_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

// The file, all numbers little-endian:
//   book_header
//   index: one book_index_entry per segment of BOOK_SEGMENT_KEYS directory keys (the last
//          segment may be shorter): the segment's first key and its checksum
//   directory: block_count 32-bit keys, the first key of each block, strictly rising
//   block_count blocks of BOOK_BLOCK_SIZE bytes, block n at book_block_offset(block_count, n)
// A block is a block_head, then record_count records (record_head and the name's bytes), each
// key above the one before, then zero bytes up to the block's end. Every key of block n lies
// between its directory key and the directory key of block n + 1, so the reader finds a name by
// searching the index in memory, reading one segment of the directory and then one block: a
// lookup reads well under a kilobyte of a book of any size.

constexpr char BOOK_MAGIC[8] = {'N', 'A', 'M', 'E', 'B', 'O', 'O', 'K'};
constexpr uint8_t BOOK_FORMAT = 3;
// Small blocks and long segments for few bytes read per lookup: header, index, one segment and one
// block of the real book come to about 510 bytes (with 512-byte blocks and 16-key segments, 700).
constexpr uint16_t BOOK_BLOCK_SIZE = 256;
// The most blocks a book has, and the directory keys one index entry stands for.
constexpr uint16_t BOOK_MAX_BLOCKS = 1024;
constexpr uint16_t BOOK_SEGMENT_KEYS = 32;
constexpr uint16_t BOOK_MAX_SEGMENTS = BOOK_MAX_BLOCKS / BOOK_SEGMENT_KEYS;
// A stored name has at most this many bytes: the column width the lookup writes.
constexpr uint8_t BOOK_NAME_LIMIT = 40;
// Names are code page 437 text without control characters.
constexpr uint8_t BOOK_FIRST_NAME_BYTE = 0x20;

// Which list an ID comes from; PCI names sort before USB names.
enum book_bus : uint8_t { bus_pci = 0, bus_usb = 1 };

constexpr uint32_t book_key(uint8_t bus, uint16_t id) { return static_cast<uint32_t>(bus) << 16 | id; }
constexpr uint16_t BOOK_KEY_SIZE = sizeof(uint32_t);

struct [[gnu::packed]] book_header {
    char magic[8];           // 00h "NAMEBOOK"
    uint8_t format;          // 08h BOOK_FORMAT
    uint8_t name_limit;      // 09h longest name, at most BOOK_NAME_LIMIT
    uint16_t block_size;     // 0Ah BOOK_BLOCK_SIZE
    uint16_t block_count;    // 0Ch blocks, and keys in the directory (1 to BOOK_MAX_BLOCKS)
    uint16_t index_sum;      // 0Eh book_checksum of the index
};
static_assert(sizeof(book_header) == 0x10);
static_assert(offsetof(book_header, block_count) == 0x0C);

struct [[gnu::packed]] book_index_entry {
    uint32_t first_key;    // 00h the directory key that starts the segment
    uint16_t segment_sum;  // 04h book_checksum of the segment's keys
};
static_assert(sizeof(book_index_entry) == 6);

struct [[gnu::packed]] block_head {
    uint16_t sum;          // 00h book_checksum of the block's bytes from 02h to its end
    uint8_t record_count;  // 02h
};
static_assert(sizeof(block_head) == 3);

struct [[gnu::packed]] record_head {
    uint8_t bus;     // 00h book_bus
    uint16_t id;     // 01h vendor ID
    uint8_t length;  // 03h bytes of the name that follow, no NUL
};
static_assert(sizeof(record_head) == 4);
static_assert(offsetof(record_head, length) == 3);

constexpr uint16_t book_segment_count(uint16_t block_count) {
    return static_cast<uint16_t>((block_count + BOOK_SEGMENT_KEYS - 1) / BOOK_SEGMENT_KEYS);
}
constexpr uint32_t book_index_offset() { return sizeof(book_header); }
constexpr uint32_t book_directory_offset(uint16_t block_count) {
    return sizeof(book_header) + static_cast<uint32_t>(sizeof(book_index_entry)) * book_segment_count(block_count);
}
constexpr uint32_t book_block_offset(uint16_t block_count, uint16_t block) {
    return book_directory_offset(block_count) + static_cast<uint32_t>(BOOK_KEY_SIZE) * block_count +
           static_cast<uint32_t>(block) * BOOK_BLOCK_SIZE;
}
constexpr uint32_t book_file_size(uint16_t block_count) { return book_block_offset(block_count, block_count); }

// Rotate right by one bit, then add the byte: a change of any byte or of the bytes' order shows.
uint16_t book_checksum(const void* data, uint16_t length);

#endif
