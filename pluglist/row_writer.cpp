// The pattern writer of the report rows.
#include "pluglist/row_writer.h"

#include <stdarg.h>
#include <stdint.h>

#include "frame/output.h"

namespace {
// A literal run longer than this goes out in several pieces; the report's runs are shorter.
constexpr uint16_t PIECE_SIZE = 80;
}  // namespace

// Works through the pattern in one pass; each turn of the loop consumes either one field with its
// argument or one literal piece.
void write_row(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    while (*pattern != '\0') {
        if (*pattern == '%') {
            if (pattern[1] == 's') {
                write_text(va_arg(arguments, const char*));
                pattern += 2;
                continue;
            }
            // For "%5d" this gives width 5 and kind 'd'. Nothing here checks the form, so the
            // pattern must be well formed.
            int16_t width = static_cast<int16_t>(pattern[1] - '0');
            char kind = pattern[2];
            pattern += 3;
            // Variadic arguments narrower than int arrive promoted, so numbers are fetched as int
            // and cut to 16 bits afterwards.
            int value = va_arg(arguments, int);
            if (kind == 'd')
                write_decimal(static_cast<int16_t>(value), width);
            else
                write_hex_word(static_cast<uint16_t>(value), static_cast<uint16_t>(width), kind == 'H' ? 'h' : '\0');
            continue;
        }
        char piece[PIECE_SIZE];
        uint16_t length = 0;
        if (*pattern == '\n')
            piece[length++] = *pattern++;
        else
            while (*pattern != '\0' && *pattern != '%' && *pattern != '\n' && length < PIECE_SIZE - 1)
                piece[length++] = *pattern++;
        // length is at most 79 here, which leaves room for the NUL.
        piece[length] = '\0';
        write_text(piece);
    }
    va_end(arguments);
}
