// The lookup programs' command tail, call-back address and fixed-width output.
#include "lookups/lookup_io.h"

#include "frame/dos.h"
#include "frame/far.h"
#include "frame/output.h"
#include "frame/scan.h"
#include "frame/startup_checks.h"

void begin_lookup() {
    copy_command_tail();
    check_parent_shell();
}

int16_t data_file_path(const char* file_name, char path[LOOKUP_PATH_SIZE]) {
    // Pointers rather than indexes, for size: fewer values for the few registers to hold.
    char* at = path;
    if (dos_program_path_bytes(path, LOOKUP_PATH_SIZE - 1)) {
        path[LOOKUP_PATH_SIZE - 1] = '\0';
        for (char* c = path; *c != '\0'; ++c)
            if (*c == '\\' || *c == ':') at = c + 1;
    }
    for (const char* name = file_name;; ++name) {
        if (at == path + LOOKUP_PATH_SIZE) return 0;
        *at++ = *name;
        if (*name == '\0') return 1;
    }
}

int16_t finish_argument(const char** cursor) {
    if (!skip_blanks(cursor)) return 1;
    uint16_t segment;
    uint16_t offset;
    if (started_from_shell || !read_callback_address(cursor, &segment, &offset)) return 0;
    callback_address = {offset, segment};
    return 1;
}

void write_columns(const char* text, uint16_t columns) {
    // Static, as the lookups' other buffers: a local would be reached through ESP, at the cost of
    // an address-size prefix and a SIB byte at each access.
    static char line[LOOKUP_MAX_COLUMNS + 1];
    if (columns > LOOKUP_MAX_COLUMNS) columns = LOOKUP_MAX_COLUMNS;
    uint16_t i = 0;
    for (; i < columns && text[i] != '\0'; ++i) line[i] = text[i];
    for (; i < columns; ++i) line[i] = ' ';
    line[columns] = '\0';
    // One piece with no line end: the call-back takes it as it stands, and standard output in
    // one write. The report writer's paging and buffering would add to every lookup's load a
    // kilobyte of code that such a text never needs.
    if (callback_address.seg != 0)
        far_call_with_dx(callback_address, line);
    else
        dos_write(STDOUT_HANDLE, line, columns);
}
