// The call-back channel: hands each piece of the report to a calling program's far address.
#include "frame/output.h"

#include "frame/output_paths.h"

seg_off callback_address = {0, 0};

namespace {
// Room for the characters of a piece, the NUL not counted.
constexpr uint16_t LINE_CAPACITY = LINE_BUFFER_SIZE - 1;
constexpr uint16_t LINE_END_LENGTH = 2;

char line_buffer[LINE_BUFFER_SIZE];
}  // namespace

// A piece is the characters up to the next LF or the end of the text; one that ends at an LF
// carries CR LF. A piece longer than the buffer holds is handed over in parts, in order: each
// part takes as many characters as fit (85), and the CR LF travels with the last characters
// when it fits beside them, else it follows as a part of its own. So only the last part of a
// line carries the line end, no character is dropped and nothing goes past the buffer.
void write_to_callback(const char* text) {
    while (*text != '\0') {
        uint16_t length = 0;
        while (text[length] != '\0' && text[length] != '\n' && length < LINE_CAPACITY) {
            line_buffer[length] = text[length];
            ++length;
        }
        text += length;
        if (*text == '\n' && length + LINE_END_LENGTH <= LINE_CAPACITY) {
            line_buffer[length++] = '\r';
            line_buffer[length++] = '\n';
            ++text;
        }
        line_buffer[length] = '\0';
        // The call-back's answer is not used: its failures are its own.
        far_call_with_dx(callback_address, line_buffer);
    }
}
