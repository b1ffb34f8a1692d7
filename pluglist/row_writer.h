// One writer for the report rows: a pattern of literal text and fields in place of a long run of calls.
#ifndef PLUGLIST_ROW_WRITER_H
#define PLUGLIST_ROW_WRITER_H

// Writes `pattern`, taking one argument for each field:
//   %Nd  write_decimal(value, N)           %NX  write_hex_word(value, N, 0)
//   %NH  write_hex_word(value, N, 'h')     %s   write_text(text)
// N is one digit. Literal text runs up to the next field or LF, and each LF stands alone, so
// write_text gets the same pieces as from the calls that the pattern stands for: a call-back
// receives the report in the same pieces. A row is one call with one pattern because every
// separate call costs its own bytes of code in the program.
void write_row(const char* pattern, ...);

#endif
