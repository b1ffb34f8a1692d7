// LEXIDESK's "Class 42h", "Unknown Error ABCDh" and "Unknown Status 4002h".
#include "lookups/labelled_code.h"

const char* labelled_code(const char* label, uint16_t code, uint16_t digits, char* buffer) {
    uint16_t n = 0;
    for (; label[n] != '\0'; ++n) buffer[n] = label[n];
    // The digits from the last to the first, each the low four bits of what is left of the code.
    for (uint16_t i = digits; i != 0; code = static_cast<uint16_t>(code >> 4)) {
        uint16_t digit = code & 0x0F;
        buffer[n + --i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    }
    n = static_cast<uint16_t>(n + digits);
    buffer[n++] = 'h';
    buffer[n] = '\0';
    return buffer;
}
