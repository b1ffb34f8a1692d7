// LEXIDESK's reading of LEXIDESK.DAT: the header, the directory, then the one section a question needs.
#ifndef LOOKUPS_DESK_FILE_H
#define LOOKUPS_DESK_FILE_H

#include <stdint.h>

#include "lookups/desk_layout.h"

constexpr char DESK_FILE_NAME[] = "LEXIDESK.DAT";

enum desk_result : uint8_t {
    desk_found,    // the section is in desk_section
    desk_absent,   // the file is sound and has no section of the key
    desk_missing,  // the file cannot be opened
    desk_damaged,  // the file is not sound: wrong header, check, keys, or a section out of bounds
};

// The section last read, its records and how many they are: the only part of the file ever in
// memory besides the directory. One read takes the head and the records together.
struct [[gnu::packed]] desk_section_read {
    uint16_t record_count;
    desk_section_head head;
    uint8_t records[DESK_SECTION_LIMIT];
};
extern desk_section_read desk_section;

// Reads the section `key` of LEXIDESK.DAT beside the program into desk_section. A section that
// is no whole number of records of `record_size` bytes is damaged. The file is closed again in
// every case.
desk_result read_desk_section(uint16_t key, uint16_t record_size);

// Copies the `width` bytes of a record's text to `dest` and ends it with a NUL. 0 when the text
// holds a control character: the file is then not sound, whatever its checksum says.
int16_t copy_desk_text(char* dest, const char* text, uint16_t width);

#endif
