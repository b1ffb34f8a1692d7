// Numbers in the reports: signed decimal in a field, four-digit hexadecimal words.
#include "frame/output.h"

namespace {
// "-32768" and the NUL.
constexpr uint16_t DECIMAL_TEXT_SIZE = 7;
constexpr uint16_t HEX_WORD_DIGITS = 4;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
}  // namespace

// Builds the digits backwards from the buffer's end, then right-aligns them with leading blanks:
// -42 in width 6 has length 3, so three blanks precede it.
void write_decimal(int16_t value, int16_t width) {
    char text[DECIMAL_TEXT_SIZE];
    char* start = text + DECIMAL_TEXT_SIZE - 1;
    *start = '\0';
    // The magnitude as unsigned, so that -32768 needs no positive counterpart.
    uint16_t magnitude = value < 0 ? static_cast<uint16_t>(0u - static_cast<uint16_t>(value)) : static_cast<uint16_t>(value);
    // The test comes after the first digit, so that 0 still gives "0".
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude = static_cast<uint16_t>(magnitude / 10);
    } while (magnitude != 0);
    if (value < 0) *--start = '-';

    int16_t length = static_cast<int16_t>(text + DECIMAL_TEXT_SIZE - 1 - start);
    // A number wider than its field is written whole; unguarded, the negative difference would
    // turn into a huge unsigned count.
    if (width - length > 0) write_chars(' ', static_cast<uint16_t>(width - length));
    write_text(start);
}

void write_hex_word(uint16_t value, uint16_t lead_blanks, char suffix_char) {
    write_chars(' ', lead_blanks);
    char digits[HEX_WORD_DIGITS + 1];
    // The shifts run 12, 8, 4, 0, so leading zeros stay: 0x2F gives "002F".
    for (uint16_t i = 0; i < HEX_WORD_DIGITS; ++i)
        digits[i] = HEX_DIGITS[(value >> (4 * (HEX_WORD_DIGITS - 1 - i))) & 0x0F];
    digits[HEX_WORD_DIGITS] = '\0';
    write_text(digits);
    if (suffix_char != '\0') {
        const char suffix[2] = {suffix_char, '\0'};
        write_text(suffix);
    }
}
