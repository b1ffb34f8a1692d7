// The reports of a bad option on standard error: the echoed text with a caret under the bad item.
#include "pluglist/options.h"

#include "frame/dos.h"
#include "frame/far_text.h"
#include "frame/stream.h"

namespace {
const char BLANKS[] = "                ";
constexpr uint16_t BLANKS_LENGTH = sizeof BLANKS - 1;

void write_error(const char* text) { stream_write_text(STDERR_HANDLE, text); }

// The echo line, then the caret under the marked character: the error position, moved back
// over a NUL or blanks to the character that the user sees, but never before the text's start.
void write_echo_and_caret(const char* echo_prefix, uint16_t prefix_length, far_text text) {
    write_error(echo_prefix);
    write_far_text(text, write_error);
    write_error("\n");
    far_text marked = error_position;
    while (marked > text && (*marked == '\0' || *marked == ' ')) --marked;
    uint16_t column = static_cast<uint16_t>(prefix_length + (marked - text));
    while (column > 0) {
        uint16_t part = column < BLANKS_LENGTH ? column : BLANKS_LENGTH;
        stream_write(STDERR_HANDLE, BLANKS, part);
        column -= part;
    }
    write_error("^ Error\n\n");
}
}  // namespace

void report_environment_error(far_text value) {
    write_error("\nError in the Environment variable \"PLUGLIST\":\n");
    write_echo_and_caret("PLUGLIST=", 9, value);
    write_error("Reset the Environment variable (type \"SET PLUGLIST=\") and then\n"
                "Type \"PLUGLIST ?\" for Help.\n");
}

void report_command_line_error(far_text tail) {
    write_error("\nError in the command-line Options for PLUGLIST:\n");
    write_echo_and_caret("PLUGLIST ", 9, tail);
    write_error("Type \"PLUGLIST ?\" for Help.\n");
}
