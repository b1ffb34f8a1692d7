// Command-tail scanning: the tail copy and the cursor primitives of both option grammars.
#ifndef FRAME_SCAN_H
#define FRAME_SCAN_H

#include <stdint.h>

// Bytes of the command tail area behind PSP:81h.
constexpr uint16_t COMMAND_TAIL_SIZE = 127;

// The tail up to its CR, NUL-terminated; the last byte is room for the NUL of a tail without CR.
extern char command_tail[COMMAND_TAIL_SIZE + 1];

void copy_command_tail();

// Every scanner takes the address of a cursor: a `const char*` into a text in the own data
// segment, or a far_text for a text that stands elsewhere (frame/far_text.h).
// Over blanks (20h only); 1 when a character other than NUL follows, 0 at the end.
template <class cursor_type> int16_t skip_blanks(cursor_type* cursor);
// Over one "-" or "/" and the blanks behind it; 0 when the text ends there, else 1.
template <class cursor_type> int16_t skip_switch_prefix(cursor_type* cursor);
// Optional blanks, hex digits that fit in 16 bits, an optional "H" right behind them, blanks.
template <class cursor_type> int16_t read_hex_number(cursor_type* cursor, uint16_t* value);
// SEGMENT:OFFSET in hex with optional blanks around the parts, and nothing behind it.
template <class cursor_type> int16_t read_callback_address(cursor_type* cursor, uint16_t* segment, uint16_t* offset);
// Table: entries of keyword, NUL, letter, NUL; an empty keyword ends it.
// The letter of the first keyword that the text begins with (ignoring case), the cursor then
// past it; 0 and the cursor unmoved when none does.
template <class cursor_type> char lookup_keyword(cursor_type* cursor, const char* table);
// The decimal number whose digits start at the cursor, taken in full: 1 and the value when it
// lies within [low, high], the cursor then past every digit; 0 (cursor unmoved) otherwise.
template <class cursor_type>
int16_t read_decimal_in_range(cursor_type* cursor, uint16_t low, uint16_t high, uint16_t* value);

#endif
