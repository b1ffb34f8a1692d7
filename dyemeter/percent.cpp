// The two percentage readers: three decimal digits or two hexadecimal digits, 0 to 100.
#include "dyemeter/decoders.h"

#include "dyemeter/text.h"

namespace {
constexpr int16_t MAX_PERCENT = 100;
}

int16_t read_decimal_percent(const char* text) {
    int16_t value = 0;
    // Stops at the first non-digit, so nothing behind it (a ";" or the text's zero) is read.
    for (int16_t i = 0; i < 3; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = static_cast<int16_t>(value * 10 + (text[i] - '0'));
    }
    return value > MAX_PERCENT ? -1 : value;
}

int16_t read_hex_percent(const char* text) {
    int16_t value = 0;
    for (int16_t i = 0; i < 2; ++i) {
        int16_t digit = hex_digit_value(text[i]);
        if (digit < 0) return -1;
        value = static_cast<int16_t>(value * 16 + digit);
    }
    return value > MAX_PERCENT ? -1 : value;
}
