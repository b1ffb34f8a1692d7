// LEXIDESK's "Class 42h", "Unknown Error ABCDh" and "Unknown Status 4002h".
#include "lookups/labelled_code.h"

const char* labelled_code(const char* label, uint16_t code, uint16_t digits, char* buffer) {
    // Through pointers, not an index: a counter would live on the stack, at an address-size
    // prefix and a SIB byte for each use.
    char* digits_start = buffer;
    while (*label != '\0') *digits_start++ = *label++;
    char* at = digits_start + digits;
    at[0] = 'h';
    at[1] = '\0';
    // The digits from the last to the first, each the low four bits of what is left of the code.
    for (; at != digits_start; code = static_cast<uint16_t>(code >> 4)) {
        uint16_t digit = code & 0x0F;
        *--at = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    }
    return buffer;
}
