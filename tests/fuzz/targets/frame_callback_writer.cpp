// The report writer's call-back channel (and the console paths) with texts of any length.
//
// Input: a mode byte (bit 0-2 console kind, bit 3 call-back address set, bit 4 numbers between
// the texts), then the texts, each ended by a zero byte.
#include <cstring>

#include "frame/output.h"
#include "frame/stream.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr uint16_t CALLBACK_SEGMENT = 0x1234;
constexpr uint16_t CALLBACK_OFFSET = 0x5678;
constexpr size_t KEY_COUNT = 4000;

// What a text must arrive as: every LF as CR LF, nothing else changed.
std::string with_line_ends(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t mode = in.byte();
    fuzz_start(mode & 7, nullptr);
    fuzz_give_keys("\x00;x", KEY_COUNT);
    bool to_callback = mode & 8;
    if (to_callback) callback_address = {CALLBACK_OFFSET, CALLBACK_SEGMENT};

    std::string all = in.rest();
    std::string expected;
    try {
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            std::string text = all.substr(start, end - start);
            write_text(text.c_str());
            expected += with_line_ends(text);
            if ((mode & 16) && !text.empty()) {
                uint16_t value = static_cast<uint8_t>(text[0]) | static_cast<uint8_t>(text.back()) << 8;
                write_decimal(static_cast<int16_t>(value), static_cast<int16_t>(text.size() % 9 - 2));
                write_hex_word(value, static_cast<uint16_t>(text.size() % 5), text[0]);
            }
            start = end + 1;
        }
    } catch (const fake_exit& e) {
        fuzz_require(e.code == STALL_CODE, "the writer ended the run");
        fuzz_lift_guards();
        return 0;
    }
    stream_flush(1);
    if (to_callback) {
        std::string joined;
        for (const auto& piece : fake.callback_pieces) {
            fuzz_require(!piece.empty(), "an empty piece went to the call-back");
            fuzz_require(piece.size() < LINE_BUFFER_SIZE, "a piece longer than the line buffer", fuzz_show(piece));
            // A line end travels only at the end of a piece.
            size_t lf = piece.find('\n');
            fuzz_require(lf == std::string::npos || lf == piece.size() - 1, "a piece holds more than one line",
                         fuzz_show(piece));
            joined += piece;
        }
        fuzz_require(fake.out().empty(), "call-back mode wrote to standard output", fuzz_show(fake.out()));
        if (!(mode & 16))
            fuzz_require(joined == expected, "the pieces do not add up to the texts",
                         fuzz_show(joined) + "\n  expected " + fuzz_show(expected));
    } else if (!(mode & 16) && (mode & 7) == 1) {
        fuzz_require(fake.out() == expected, "the file does not hold the texts", fuzz_show(fake.out()));
    }
    fuzz_lift_guards();
    return 0;
}
