// LEXIDESK's "Class 42h", "Unknown Error ABCDh" and "Unknown Status 4002h".
#include "lookups/labelled_code.h"

const char* labelled_code(const char* label, uint16_t code, uint16_t digits, char* buffer) {
    uint16_t n = 0;
    for (; label[n] != '\0'; ++n) buffer[n] = label[n];
    for (uint16_t shift = static_cast<uint16_t>(digits * 4); shift != 0;) {
        shift = static_cast<uint16_t>(shift - 4);
        uint16_t digit = (code >> shift) & 0x0F;
        buffer[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    }
    buffer[n++] = 'h';
    buffer[n] = '\0';
    return buffer;
}
