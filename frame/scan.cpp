// Command-tail scanning: the tail copy, blanks, switch prefixes, numbers, addresses, keywords.
#include "frame/scan.h"

#include "frame/ascii.h"
#include "frame/dos.h"
#include "frame/far_text.h"

char command_tail[COMMAND_TAIL_SIZE + 1];

namespace {
constexpr char TAIL_END = '\r';
// Behind a keyword in its table entry: its NUL, the letter and the letter's NUL.
constexpr uint16_t ENTRY_TRAILER = 3;
// A hex value with any of its top four bits set cannot take another digit.
constexpr uint16_t HEX_DIGIT_ROOM_LIMIT = 0x1000;
// Above every 16-bit value: a decimal run that reaches it stays there, whatever follows.
constexpr uint32_t DECIMAL_BEYOND_16_BITS = 0x10000;

int16_t hex_digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool is_decimal_digit(char ch) { return ch >= '0' && ch <= '9'; }
}  // namespace

void copy_command_tail() {
    dos_copy_command_tail(command_tail, COMMAND_TAIL_SIZE);
    // A tail that lacks its CR is cut at the end of the area.
    command_tail[COMMAND_TAIL_SIZE] = '\0';
    for (uint16_t i = 0; i < COMMAND_TAIL_SIZE; ++i) {
        if (command_tail[i] == TAIL_END) {
            command_tail[i] = '\0';
            break;
        }
    }
}

namespace {

// The cursor behind the blanks at `at`, by value, for size: read_hex_number's own cursor then stays
// in a register, where one whose address goes to skip_blanks lives on the stack (cmake/dos.cmake,
// "stack locals"). skip_blanks keeps its own loop: built on this one, DYEMETER grows by 132 bytes.
template <class cursor_type> cursor_type past_blanks(cursor_type at) {
    while (*at == ' ') ++at;
    return at;
}

}  // namespace

template <class cursor_type> int16_t skip_blanks(cursor_type* cursor) {
    while (**cursor == ' ') ++*cursor;
    return **cursor != '\0' ? 1 : 0;
}

template <class cursor_type> int16_t skip_switch_prefix(cursor_type* cursor) {
    if (**cursor != '-' && **cursor != '/') return 1;
    ++*cursor;
    return skip_blanks(cursor);
}

template <class cursor_type> int16_t read_hex_number(cursor_type* cursor, uint16_t* value) {
    // At the text's end no digit follows, which the loop refuses.
    cursor_type at = past_blanks(*cursor);
    uint16_t number = 0;
    uint16_t digits = 0;
    char ch;
    for (int16_t digit; (digit = hex_digit_value(ch = upper_ascii(at[digits]))) >= 0; ++digits) {
        if (number >= HEX_DIGIT_ROOM_LIMIT) return 0;
        number = static_cast<uint16_t>(number * 16 + digit);
    }
    if (digits == 0) return 0;
    at = at + digits;
    if (ch == 'H') ++at;
    *cursor = past_blanks(at);
    *value = number;
    return 1;
}

template <class cursor_type> int16_t read_callback_address(cursor_type* cursor, uint16_t* segment, uint16_t* offset) {
    // Static for size, as their addresses go to read_hex_number: cmake/dos.cmake, "stack locals".
    static cursor_type at;
    static uint16_t seg;
    static uint16_t off;
    at = *cursor;
    // read_hex_number takes the blanks before and behind each part.
    if (!read_hex_number(&at, &seg) || *at != ':') return 0;
    ++at;
    if (!read_hex_number(&at, &off) || *at != '\0') return 0;
    *segment = seg;
    *offset = off;
    *cursor = at;
    return 1;
}

template <class cursor_type> char lookup_keyword(cursor_type* cursor, const char* table) {
    cursor_type text = *cursor;
    for (const char* entry = table; *entry != '\0';) {
        uint16_t length = 0;
        // The text's NUL never equals a keyword character, so the text is not read past its end.
        while (entry[length] != '\0' && upper_ascii(entry[length]) == upper_ascii(text[length])) ++length;
        uint16_t keyword_length = length;
        while (entry[keyword_length] != '\0') ++keyword_length;
        char letter = entry[keyword_length + 1];
        if (length == keyword_length) {
            *cursor = text + length;
            return letter;
        }
        entry += keyword_length + ENTRY_TRAILER;
    }
    return 0;
}

template <class cursor_type>
int16_t read_decimal_in_range(cursor_type* cursor, uint16_t low, uint16_t high, uint16_t* value) {
    cursor_type at = *cursor;
    if (!is_decimal_digit(*at)) return 0;
    uint32_t number = 0;
    for (; is_decimal_digit(*at); ++at) {
        number = number * 10 + static_cast<uint32_t>(*at - '0');
        if (number > DECIMAL_BEYOND_16_BITS) number = DECIMAL_BEYOND_16_BITS;
    }
    if (number < low || number > high) return 0;
    *value = static_cast<uint16_t>(number);
    *cursor = at;
    return 1;
}

// Both kinds of cursor; each program keeps only the ones it uses.
#define INSTANTIATE_SCANNERS(cursor_type)                                                            \
    template int16_t skip_blanks(cursor_type*);                                                          \
    template int16_t skip_switch_prefix(cursor_type*);                                                   \
    template int16_t read_hex_number(cursor_type*, uint16_t*);                                           \
    template int16_t read_callback_address(cursor_type*, uint16_t*, uint16_t*);                          \
    template char lookup_keyword(cursor_type*, const char*);                                         \
    template int16_t read_decimal_in_range(cursor_type*, uint16_t, uint16_t, uint16_t*);
INSTANTIATE_SCANNERS(const char*)
INSTANTIATE_SCANNERS(far_text)
