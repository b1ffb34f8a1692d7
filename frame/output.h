// The console output layer: paged writer, call-back channel, numbers, colour and the beep.
#ifndef FRAME_OUTPUT_H
#define FRAME_OUTPUT_H

#include <stdint.h>

#include "frame/far.h"

struct console_state {
    uint16_t colour_screen;   // 1 unless the text mode is the monochrome mode 7
    uint8_t saved_attribute;  // attribute under the cursor at start, blink bit cleared
    int16_t page_length;      // screen rows when standard output is the console, else 0
    int16_t line_counter;     // counted line ends since the last MORE prompt
};

extern console_state console;
// Call-back mode is on while its segment is not 0 (PLUGLIST only).
extern seg_off callback_address;

void detect_console();
void write_text(const char* text);
void write_chars(uint8_t ch, uint16_t count);
void write_newlines(int16_t count);
void write_decimal(int16_t value, int16_t width);
void write_hex_word(uint16_t value, uint16_t lead_blanks, char suffix_char);
void error_beep();

// DYEMETER's additions.
// The colour that write_colour_text uses on a colour console (foreground | background << 4).
void set_text_colour(uint8_t foreground, uint8_t background);
void set_text_attribute(uint8_t attribute);
void write_colour_text(const char* text);
void write_text_times(const char* text, int16_t count);
void write_colour_text_times(const char* text, int16_t count);
void write_dialogue_text(const char* text);
void fill_zero(void* buffer, int16_t count);

// Flushes standard output and ends the run with `code`.
[[noreturn]] void end_run(uint8_t code);

#endif
