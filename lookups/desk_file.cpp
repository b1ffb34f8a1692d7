// Reads LEXIDESK.DAT in place: header, directory, one section, each checked before it is trusted.
#include "lookups/desk_file.h"

#include "frame/dos.h"
#include "lookups/book_layout.h"
#include "lookups/part_check.h"
#include "lookups/lookup_io.h"

namespace {

desk_entry directory[DESK_MAX_SECTIONS];
// Static as the other parts: a local is reached through ESP, each access at the cost of an
// address-size prefix and a SIB byte.
desk_header header;

// The open file's handle, static as the other parts.
uint16_t handle;

bool read_exactly(void* dest, uint16_t length) { return dos_read(handle, dest, length) == length; }

bool header_sound() {
    for (uint16_t i = 0; i < sizeof(DESK_MAGIC); ++i)
        if (header.magic[i] != DESK_MAGIC[i]) return false;
    return header.format == DESK_FORMAT && header.section_count != 0 && header.section_count <= DESK_MAX_SECTIONS;
}

desk_result search_desk(uint16_t key, uint16_t record_size) {
    if (!read_exactly(&header, sizeof header) || !header_sound()) return desk_damaged;
    uint16_t bytes = static_cast<uint16_t>(header.section_count * sizeof(desk_entry));
    if (!read_exactly(directory, bytes) ||
        part_check(part_check_start(header.section_count), directory, bytes) != header.directory_check)
        return desk_damaged;
    // A section starts where the one before it ends, the first right behind the directory.
    uint16_t start = static_cast<uint16_t>(sizeof header + bytes);
    for (uint16_t i = 0; i < header.section_count; start = directory[i++].end) {
        const desk_entry& entry = directory[i];
        if (i > 0 && entry.key <= directory[i - 1].key) return desk_damaged;
        if (entry.key != key) continue;
        uint32_t position;
        uint16_t bytes_of_section = static_cast<uint16_t>(entry.end - start);
        // The one read below takes head and records into desk_section: it bounds the section.
        if (entry.end < start + sizeof desk_section.head ||
            bytes_of_section > sizeof desk_section.head + sizeof desk_section.records)
            return desk_damaged;
        uint16_t length = static_cast<uint16_t>(bytes_of_section - sizeof(desk_section_head));
        desk_section.record_count = static_cast<uint16_t>(length / record_size);
        if (length % record_size != 0 || !dos_lseek(handle, start, SEEK_FROM_START, &position) ||
            !read_exactly(&desk_section.head, bytes_of_section) ||
            part_check(part_check_start(key), desk_section.records, length) != desk_section.head.check)
            return desk_damaged;
        return desk_found;
    }
    return desk_absent;
}

}  // namespace

desk_section_read desk_section;

desk_result read_desk_section(uint16_t key, uint16_t record_size) {
    // Static, as the desk's other parts.
    static char path[LOOKUP_PATH_SIZE];
    if (!data_file_path(DESK_FILE_NAME, path) || !dos_open(path, OPEN_READ_ONLY, &handle)) return desk_missing;
    desk_result result = search_desk(key, record_size);
    dos_close(handle);
    return result;
}

int16_t copy_desk_text(char* dest, const char* text, uint16_t width) {
    for (uint16_t i = 0; i < width; ++i) {
        if (static_cast<uint8_t>(text[i]) < BOOK_FIRST_NAME_BYTE) return 0;
        dest[i] = text[i];
    }
    dest[width] = '\0';
    return 1;
}
