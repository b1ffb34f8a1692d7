// Command-tail scanning: the tail copy and the cursor primitives of both option grammars.
#ifndef FRAME_SCAN_H
#define FRAME_SCAN_H

#include <stdint.h>

constexpr uint16_t COMMAND_TAIL_SIZE = 127;

extern char command_tail[COMMAND_TAIL_SIZE + 1];

void copy_command_tail();
int skip_blanks(const char** cursor);
int skip_switch_prefix(const char** cursor);
int read_hex_number(const char** cursor, uint16_t* value);
int read_callback_address(const char** cursor, uint16_t* segment, uint16_t* offset);
// Table: entries of keyword, NUL, letter, NUL; an empty keyword ends it.
char lookup_keyword(const char** cursor, const char* table);
// The decimal number whose digits start at the cursor, taken in full: 1 and the value when it
// lies within [low, high], the cursor then past every digit; 0 (cursor unmoved) otherwise.
int read_decimal_in_range(const char** cursor, uint16_t low, uint16_t high, uint16_t* value);

#endif
