// What both lookup programs share: the command tail with its call-back address, and fixed-width output.
#ifndef LOOKUPS_LOOKUP_IO_H
#define LOOKUPS_LOOKUP_IO_H

#include <stdint.h>

// The widest text a lookup writes.
constexpr uint16_t LOOKUP_MAX_COLUMNS = 40;
// A DOS program path is at most 67 characters plus drive; this leaves room for any of them.
constexpr uint16_t LOOKUP_PATH_SIZE = 128;

// Copies the command tail and learns whether a shell started the program. Call it first; the
// argument text then starts at command_tail.
void begin_lookup();
// The path of the data file `file_name` beside the program: its own directory, or the bare name
// (the current directory) when DOS gives no program path. 0 when the directory and the name do
// not fit.
int16_t data_file_path(const char* file_name, char path[LOOKUP_PATH_SIZE]);
// At the end of the argument text: 1 when only blanks follow, or a call-back address that is then
// in force; 0 for anything else. The address is taken only when no shell started the program,
// since from a shell it cannot be the address of a caller's code.
int16_t finish_argument(const char** cursor);
// Writes `text` cut or padded with blanks to exactly `columns` columns (at most
// LOOKUP_MAX_COLUMNS), with no line end, in one piece: to the call-back address when one is in
// force, else to standard output.
void write_columns(const char* text, uint16_t columns);
// The return code of every run: a text is written whatever the answer, so a caller that looks at
// the code learns nothing that the text does not say.
constexpr int LOOKUP_EXIT_CODE = 0;

#endif
