// Repeated output: a character, line ends, a text, each written as texts of its own.
#include "frame/output.h"

void write_chars(uint8_t ch, uint16_t count) {
    const char text[2] = {static_cast<char>(ch), '\0'};
    for (uint16_t i = 0; i < count; ++i) write_text(text);
}

void write_newlines(int16_t count) {
    for (int16_t i = 0; i < count; ++i) write_text("\n");
}

void write_line_end() { write_text("\n"); }

void write_text_times(const char* text, int16_t count) {
    for (int16_t i = 0; i < count; ++i) write_text(text);
}
