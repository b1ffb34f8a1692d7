// The lookup programs' command tail, call-back address and fixed-width output.
#include "lookups/lookup_io.h"

#include "frame/output.h"
#include "frame/scan.h"
#include "frame/startup_checks.h"
#include "frame/stream.h"

void begin_lookup() {
    streams_init();
    copy_command_tail();
    check_parent_shell();
}

int finish_argument(const char** cursor) {
    if (!skip_blanks(cursor)) return 1;
    uint16_t segment;
    uint16_t offset;
    if (started_from_shell || !read_callback_address(cursor, &segment, &offset)) return 0;
    callback_address = {offset, segment};
    return 1;
}

void write_columns(const char* text, uint16_t columns) {
    char line[LOOKUP_MAX_COLUMNS + 1];
    if (columns > LOOKUP_MAX_COLUMNS) columns = LOOKUP_MAX_COLUMNS;
    uint16_t i = 0;
    for (; i < columns && text[i] != '\0'; ++i) line[i] = text[i];
    for (; i < columns; ++i) line[i] = ' ';
    line[columns] = '\0';
    write_text(line);
}
