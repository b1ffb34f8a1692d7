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

// The call-back's line buffer: 85 characters and the terminating NUL.
constexpr uint16_t LINE_BUFFER_SIZE = 86;

// Fills `console` from the screen and from handle 1, and sets up the streams; call it before
// anything is written.
void detect_console();
// The report writer: to the call-back address while one is set, else paged on the console,
// else one stream write to standard output.
void write_text(const char* text);
// Each character as a one-character text.
void write_chars(uint8_t ch, uint16_t count);
// "\n" `count` times; 0 or less writes nothing.
void write_newlines(int16_t count);
// One "\n": write_newlines(1) without an argument to load at each of PLUGLIST's many line ends.
void write_line_end();
// Right-aligned in `width` columns, never cut; negative values get a leading "-".
void write_decimal(int16_t value, int16_t width);
// `lead_blanks` blanks, four upper-case hex digits, then `suffix_char` unless it is 0.
void write_hex_word(uint16_t value, uint16_t lead_blanks, char suffix_char);
// 1000 Hz for 200 ms; writes nothing.
void error_beep();

// DYEMETER's additions.
// The colour that write_colour_text uses on a colour console (foreground | background << 4).
// Light grey on black until one is set.
void set_text_colour(uint8_t foreground, uint8_t background);
void set_text_attribute(uint8_t attribute);
// Straight to the screen at the cursor in the current colour when standard output is a colour
// console, else write_text. On the screen every byte is shown as it is, except CR, which takes
// the cursor back to column 0 of its row; lines are not counted, so callers hand it no LF.
void write_colour_text(const char* text);
void write_text_times(const char* text, int16_t count);
void write_colour_text_times(const char* text, int16_t count);
// write_text on the console; standard error, unpaged, when standard output is not the console.
void write_dialogue_text(const char* text);
void fill_zero(void* buffer, int16_t count);

// Flushes standard output and ends the run with `code`.
[[noreturn]] void end_run(uint8_t code);

#endif
