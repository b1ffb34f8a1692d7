// LEXIDESK's texts for a code it has no text of: a label, the code in hexadecimal and "h".
#ifndef LOOKUPS_LABELLED_CODE_H
#define LOOKUPS_LABELLED_CODE_H

#include <stdint.h>

// Writes `label`, the low `digits` hex digits of `code` (upper case) and "h" into `buffer`, which
// must hold them and the NUL; gives `buffer`.
const char* labelled_code(const char* label, uint16_t code, uint16_t digits, char* buffer);

#endif
