// Report texts kept run-length packed, packed when compiled from their readable form.
#ifndef PLUGLIST_PACKED_TEXT_H
#define PLUGLIST_PACKED_TEXT_H

#include <stddef.h>
#include <stdint.h>

// The table headings are mostly runs of blanks and rules, and every byte of the program is read
// from disk at each run. So a run of PACK_MIN_RUN to 255 equal bytes is kept as three:
// PACK_RUN_MARK, the count, the byte. Every other byte stands as it is; the packed text ends with
// a NUL.
constexpr char PACK_RUN_MARK = '\x01';
constexpr uint16_t PACK_MIN_RUN = 4;
constexpr uint16_t PACK_MAX_RUN = 255;
// The longest line that write_packed hands on in one piece, its LF included.
constexpr uint16_t PACK_LINE_LIMIT = 82;

template <size_t N>
struct packed_text {
    char bytes[N];
};

namespace packing {
// Not constexpr: reached while compiling, it stops the compilation with its name as the reason.
void text_holds_the_run_mark();
void line_longer_than_write_packed_takes();

constexpr uint16_t run_at(const char* text, size_t at) {
    uint16_t run = 1;
    while (text[at + run] == text[at] && run < PACK_MAX_RUN) ++run;
    return run;
}
}  // namespace packing

// The bytes of `text` (up to its NUL) once packed, the NUL included. A text that holds the mark,
// or a line longer than PACK_LINE_LIMIT, does not compile.
consteval size_t packed_size(const char* text) {
    size_t size = 1;
    size_t line = 0;
    for (size_t at = 0; text[at] != '\0';) {
        if (text[at] == PACK_RUN_MARK) packing::text_holds_the_run_mark();
        uint16_t run = packing::run_at(text, at);
        for (uint16_t i = 0; i < run; ++i) {
            if (++line > PACK_LINE_LIMIT) packing::line_longer_than_write_packed_takes();
            if (text[at] == '\n') line = 0;
        }
        size += run >= PACK_MIN_RUN ? 3 : run;
        at += run;
    }
    return size;
}

template <size_t N>
consteval packed_text<N> pack_text(const char* text) {
    packed_text<N> packed{};
    size_t out = 0;
    for (size_t at = 0; text[at] != '\0';) {
        uint16_t run = packing::run_at(text, at);
        if (run >= PACK_MIN_RUN) {
            packed.bytes[out++] = PACK_RUN_MARK;
            packed.bytes[out++] = static_cast<char>(run);
            packed.bytes[out++] = text[at];
        } else {
            for (uint16_t i = 0; i < run; ++i) packed.bytes[out++] = text[at];
        }
        at += run;
    }
    packed.bytes[out] = '\0';
    return packed;
}

// Unpacks `packed` and hands it to write_text a line at a time (each with its LF), the rest
// after the last LF as one more piece: the same pieces as one write_text of the readable text,
// which matters to a call-back.
void write_packed(const char* packed);

#endif
