// Bounded searches in zero-terminated texts: the Device ID text and the printer's reply.
#ifndef DYEMETER_TEXT_H
#define DYEMETER_TEXT_H

#include <stdint.h>

constexpr char FIELD_END = ';';

// The first occurrence of `word` in `text`, or nullptr; never reads past the text's zero.
const char* find_text(const char* text, const char* word);
// The first ";" at or behind `from`, or the text's terminating zero when none follows.
const char* field_end(const char* from);
// 1 when `word` occurs in the value at `value`, beginning before the value's ending ";".
int16_t word_in_value(const char* value, const char* word);
// The value of one hexadecimal digit, or -1.
int16_t hex_digit_value(char ch);
// Writes the characters from `from` up to, not including, `to` through write_text.
void write_text_span(const char* from, const char* to);

#endif
