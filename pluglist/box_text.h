// Report texts with box-drawing rules, written readably: '=' stands for CDh and '-' for C4h.
#ifndef PLUGLIST_BOX_TEXT_H
#define PLUGLIST_BOX_TEXT_H

#include <stddef.h>

constexpr char BOX_DOUBLE = '\xCD';  // code page 437 double horizontal line
constexpr char BOX_SINGLE = '\xC4';  // code page 437 single horizontal line

// Converted when compiled; the texts that use it hold no other '=' or '-'.
template <size_t N>
struct box_text {
    char text[N];
    consteval box_text(const char (&pattern)[N]) : text{} {
        for (size_t i = 0; i < N; ++i)
            text[i] = pattern[i] == '=' ? BOX_DOUBLE : pattern[i] == '-' ? BOX_SINGLE : pattern[i];
    }
};

#endif
