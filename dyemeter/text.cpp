// Bounded searches in zero-terminated texts.
#include "dyemeter/text.h"

#include "frame/output.h"

const char* find_text(const char* text, const char* word) {
    for (; *text; ++text) {
        uint16_t i = 0;
        // The text's own zero ends the comparison, so nothing behind it is read.
        while (word[i] && text[i] == word[i]) ++i;
        if (!word[i]) return text;
    }
    return nullptr;
}

const char* field_end(const char* from) {
    while (*from && *from != FIELD_END) ++from;
    return from;
}

int16_t word_in_value(const char* value, const char* word) {
    const char* at = find_text(value, word);
    return at && at < field_end(value) ? 1 : 0;
}

int16_t hex_digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return static_cast<int16_t>(ch - '0');
    if (ch >= 'A' && ch <= 'F') return static_cast<int16_t>(ch - 'A' + 10);
    if (ch >= 'a' && ch <= 'f') return static_cast<int16_t>(ch - 'a' + 10);
    return -1;
}

void write_text_span(const char* from, const char* to) {
    // write_text wants a zero-terminated text and the source must stay unchanged: copy in pieces.
    constexpr uint16_t PIECE = 64;
    char piece[PIECE + 1];
    while (from < to) {
        uint16_t n = 0;
        while (n < PIECE && from < to) piece[n++] = *from++;
        piece[n] = '\0';
        write_text(piece);
    }
}
