// The echo of a text that may stand outside the own data segment, in pieces.
#include "frame/far_text.h"

#include "frame/output.h"

namespace {
// A call-back line's worth: a text without line ends then reaches a call-back in the pieces
// that one write_text of it would give.
constexpr uint16_t PIECE_SIZE = LINE_BUFFER_SIZE;
}  // namespace

void write_far_text(far_text text, void (*write)(const char* piece)) {
    char piece[PIECE_SIZE];
    for (;;) {
        uint16_t length = 0;
        while (length + 1 < PIECE_SIZE && (piece[length] = *text) != '\0') {
            ++length;
            ++text;
        }
        if (length == 0) return;
        piece[length] = '\0';
        write(piece);
    }
}
