// Colour output: texts straight onto a colour console's screen in the current attribute.
#include "frame/output.h"

#include "frame/bios.h"
#include "frame/dos.h"
#include "frame/stream.h"

namespace {
constexpr uint8_t LIGHT_GREY_ON_BLACK = 0x07;
constexpr uint8_t COLOUR_NIBBLE = 0x0F;

uint8_t text_attribute = LIGHT_GREY_ON_BLACK;

// At the cursor: CR goes back to column 0 of the row; every other byte is put in the cell with
// the attribute and the cursor moves one to the right. Past the last column the BIOS teletype's
// CR LF takes it to the next row and scrolls the screen when that was the bottom row.
void write_direct(const char* text) {
    uint8_t columns = bios_screen_columns();
    uint8_t row;
    uint8_t column;
    bios_get_cursor(&row, &column);
    for (; *text != '\0'; ++text) {
        if (*text == '\r') {
            column = 0;
            bios_set_cursor(row, column);
            continue;
        }
        bios_write_char_attr(static_cast<uint8_t>(*text), text_attribute);
        if (column + 1 < columns) {
            ++column;
            bios_set_cursor(row, column);
        } else {
            bios_teletype('\r');
            bios_teletype('\n');
            bios_get_cursor(&row, &column);
        }
    }
}
}  // namespace

void set_text_colour(uint8_t foreground, uint8_t background) {
    text_attribute = static_cast<uint8_t>((foreground & COLOUR_NIBBLE) | (background & COLOUR_NIBBLE) << 4);
}

void set_text_attribute(uint8_t attribute) { text_attribute = attribute; }

void write_colour_text(const char* text) {
    if (console.page_length == 0 || !console.colour_screen) {
        write_text(text);
        return;
    }
    // What went through the stream must be on the screen before the cursor is read.
    stream_flush(STDOUT_HANDLE);
    write_direct(text);
}

void write_colour_text_times(const char* text, int16_t count) {
    for (int16_t i = 0; i < count; ++i) write_colour_text(text);
}
