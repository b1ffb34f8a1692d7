// Texts read where they stand, also outside the own data segment (the environment block).
#ifndef FRAME_FAR_TEXT_H
#define FRAME_FAR_TEXT_H

#include <stdint.h>

#include "frame/far.h"

// The byte at `at` (a platform service).
uint8_t far_text_byte(seg_off at);

// A cursor into a NUL-terminated text wherever it stands. It reads like a `const char*`, so the
// scanners take either.
struct far_text {
    seg_off at;

    char operator*() const { return static_cast<char>(far_text_byte(at)); }
    char operator[](uint16_t i) const { return static_cast<char>(far_text_byte({static_cast<uint16_t>(at.off + i), at.seg})); }
    far_text& operator++() {
        ++at.off;
        return *this;
    }
    far_text operator++(int) {
        far_text before = *this;
        ++at.off;
        return before;
    }
    far_text& operator--() {
        --at.off;
        return *this;
    }
    far_text operator+(uint16_t n) const { return {{static_cast<uint16_t>(at.off + n), at.seg}}; }
    far_text operator-(uint16_t n) const { return {{static_cast<uint16_t>(at.off - n), at.seg}}; }
    // Both cursors stand in the same text.
    uint16_t operator-(far_text from) const { return static_cast<uint16_t>(at.off - from.at.off); }
    bool operator>(far_text other) const { return at.off > other.at.off; }
};

// The start of a text in the own data segment (a platform service).
far_text near_far_text(const char* text);

// Hands the whole text to `write` in NUL-terminated pieces of at most 85 characters, so a text
// of any length passes through a small buffer.
void write_far_text(far_text text, void (*write)(const char* piece));

#endif
