// The layout of LEXIDESK.DAT: a header, a directory of sections, and the sections of texts.
#ifndef LOOKUPS_DESK_LAYOUT_H
#define LOOKUPS_DESK_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

// The file, all numbers little-endian:
//   desk_header
//   directory: section_count desk_entry records, keys strictly rising
//   the sections one after another, the first right behind the directory, each a check and its
//   records; a section ends where its entry says, so it starts where the one before ends
// Four bytes per entry: every lookup reads the whole directory, so its size counts at each run.
// A lookup reads the header, the directory and the one section its question needs. The
// directory's check starts from the section count, each section's from its key (part_check.h):
// a section read at another key's place, or swapped, zeroed, shifted or cut, fails its check.
//
// The section of a USB class (key = the class code) holds class_record records; the two error
// sections (keys DESK_KEY_DRIVER_ERRORS, DESK_KEY_TD_STATUS) hold code_record records. Records
// have a fixed size and their texts stand padded with blanks to the width they are written in, so
// a reader walks a section in steps and copies a text as it stands. Texts are code page 437
// without control characters.

constexpr char DESK_MAGIC[8] = {'L', 'E', 'X', 'I', 'D', 'E', 'S', 'K'};
constexpr uint8_t DESK_FORMAT = 2;
// The most sections a reader keeps the directory of, and the most record bytes of a section.
constexpr uint16_t DESK_MAX_SECTIONS = 64;
constexpr uint16_t DESK_SECTION_LIMIT = 512;

// Section keys above every class code.
constexpr uint16_t DESK_KEY_DRIVER_ERRORS = 0x0100;  // the USB host driver's codes, in any order
constexpr uint16_t DESK_KEY_TD_STATUS = 0x0101;      // status bits, the most telling first

struct [[gnu::packed]] desk_header {
    char magic[8];           // 00h "LEXIDESK"
    uint8_t format;          // 08h DESK_FORMAT
    uint8_t reserved_09;     // 09h 0
    uint16_t section_count;  // 0Ah entries in the directory (1 to DESK_MAX_SECTIONS)
    uint32_t directory_check;  // 0Ch part_check of the directory, from the section count
};
static_assert(sizeof(desk_header) == 0x10);
static_assert(offsetof(desk_header, section_count) == 0x0A);

struct [[gnu::packed]] desk_entry {
    uint16_t key;  // 00h class code, or DESK_KEY_DRIVER_ERRORS / DESK_KEY_TD_STATUS
    uint16_t end;  // 02h offset from the file's start of the byte behind the section
};
static_assert(sizeof(desk_entry) == 4);

// A section's first bytes, before its records.
struct [[gnu::packed]] desk_section_head {
    uint32_t check;  // 00h part_check of the records that follow, from the section's key
};
static_assert(sizeof(desk_section_head) == 4);

// How much of the class codes an entry names; the most specific match wins.
enum class_match : uint8_t { match_class, match_subclass, match_protocol };

// The widths of the texts: a description, and an error text behind "     Error XXXXh = ".
constexpr uint16_t DESK_DESCRIPTION_WIDTH = 14;
constexpr uint16_t DESK_ERROR_TEXT_WIDTH = 20;

struct [[gnu::packed]] class_record {
    uint8_t match;                       // 00h class_match
    uint8_t subclass;                    // 01h
    uint8_t protocol;                    // 02h
    char text[DESK_DESCRIPTION_WIDTH];   // 03h
};
static_assert(sizeof(class_record) == 17);

struct [[gnu::packed]] code_record {
    uint16_t code;                       // 00h error code, or the status bit
    char text[DESK_ERROR_TEXT_WIDTH];    // 02h
};
static_assert(sizeof(code_record) == 22);

#endif
