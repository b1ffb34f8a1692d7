// write_text with a call-back address: one far call per piece, CR LF only where a line ends.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/frame/frame_test_support.h"

namespace {
using pieces = std::vector<std::string>;

struct callback_case {
    const char* what;
    std::string text;
    pieces expected;
};

std::string xs(size_t n) { return std::string(n, 'x'); }

const std::vector<callback_case> CALLBACK_CASES = {
    {"empty text makes no call", "", {}},
    {"line and a rest", "abc\ndef", {"abc\r\n", "def"}},
    {"lone line end", "\n", {"\r\n"}},
    {"empty line after a line", "abc\n\n", {"abc\r\n", "\r\n"}},
    {"text without line end", "label", {"label"}},
    {"83 characters and LF fill the buffer", xs(83) + "\n", {xs(83) + "\r\n"}},
    {"84 characters and LF: the line end follows alone", xs(84) + "\n", {xs(84), "\r\n"}},
    {"85 characters and LF", xs(85) + "\n", {xs(85), "\r\n"}},
    {"85 characters without LF fill the buffer", xs(85), {xs(85)}},
    {"86 characters without LF", xs(86), {xs(85), "x"}},
    {"long line in parts, in order", xs(200) + "\nz", {xs(85), xs(85), xs(30) + "\r\n", "z"}},
};
}  // namespace

TEST(CallbackWriter, HandsEachPieceToTheCallbackInOrder) {
    for (const auto& c : CALLBACK_CASES) {
        start_fresh(INFO_CONSOLE);
        callback_address = {0x5678, 0x1234};
        write_text(c.text.c_str());
        EXPECT_EQ(fake.callback_pieces, c.expected) << c.what;
        for (const auto& target : fake.callback_targets) {
            EXPECT_EQ(target.first, 0x1234) << c.what;
            EXPECT_EQ(target.second, 0x5678) << c.what;
        }
        EXPECT_EQ(fake.out(), "") << c.what;
    }
}

TEST(CallbackWriter, NoPieceIsLongerThanTheLineBufferHolds) {
    start_fresh(INFO_CONSOLE);
    callback_address = {0x0100, 0x2000};
    std::string text;
    for (size_t n = 80; n < 180; ++n) text += xs(n) + "\n";
    write_text(text.c_str());
    std::string joined;
    for (const auto& piece : fake.callback_pieces) {
        EXPECT_LE(piece.size(), LINE_BUFFER_SIZE - 1u);
        joined += piece;
    }
    std::string expected;
    for (size_t n = 80; n < 180; ++n) expected += xs(n) + "\r\n";
    EXPECT_EQ(joined, expected);
}

TEST(CallbackWriter, PagingPlaysNoPart) {
    start_fresh(INFO_CONSOLE);
    callback_address = {0x0100, 0x2000};
    fake.keys = {'k'};
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line\n";
    write_text(text.c_str());
    EXPECT_EQ(fake.callback_pieces.size(), 30u);
    EXPECT_EQ(fake.keys.size(), 1u);
    EXPECT_EQ(console.line_counter, 0);
    EXPECT_EQ(fake.out(), "");
}

TEST(CallbackWriter, EachWrittenPieceIsItsOwnCall) {
    start_fresh(INFO_CONSOLE);
    callback_address = {0x0100, 0x2000};
    write_chars(' ', 3);
    write_decimal(5, 3);
    write_hex_word(0x12, 1, 'h');
    write_newlines(1);
    EXPECT_EQ(fake.callback_pieces, (pieces{" ", " ", " ", " ", " ", "5", " ", "0012", "h", "\r\n"}));
}

TEST(CallbackWriter, CallBackWinsOverRedirectedOutput) {
    for (uint16_t info : {INFO_FILE_ON_C, INFO_NUL}) {
        start_fresh(info);
        callback_address = {0x0100, 0x2000};
        write_text("abc\n");
        EXPECT_EQ(fake.callback_pieces, (pieces{"abc\r\n"})) << std::hex << info;
        EXPECT_EQ(flushed_out(), "") << std::hex << info;
    }
}

TEST(CallbackWriter, Segment0LeavesOutputOnTheConsole) {
    start_fresh(INFO_CONSOLE);
    callback_address = {0x1234, 0x0000};
    write_text("abc\n");
    EXPECT_TRUE(fake.callback_pieces.empty());
    EXPECT_EQ(fake.out(), "abc\r\n");
}
