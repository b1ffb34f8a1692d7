// write_text with a call-back address: one far call per piece, CR LF only where a line ends.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/frame/frame_test_support.h"
#include "tests/unit/row_name.h"

namespace {
using pieces = std::vector<std::string>;

struct callback_case {
    const char* name;
    std::string text;
    pieces expected;
};
void PrintTo(const callback_case& c, std::ostream* os) { *os << c.name; }

std::string xs(size_t n) { return std::string(n, 'x'); }

class CallbackWriterPieces : public testing::TestWithParam<callback_case> {};

TEST_P(CallbackWriterPieces, ReachTheCallbackInOrder) {
    const callback_case& c = GetParam();
    start_fresh(INFO_CONSOLE);
    // The offset stands first: this is segment 1234h, offset 5678h. The recorded targets hold the
    // segment first, hence the reversed order in the checks below.
    callback_address = {0x5678, 0x1234};
    write_text(c.text.c_str());
    EXPECT_EQ(fake.callback_pieces, c.expected);
    for (const auto& target : fake.callback_targets) {
        EXPECT_EQ(target.first, 0x1234);
        EXPECT_EQ(target.second, 0x5678);
    }
    EXPECT_EQ(fake.out(), "");
}

// A piece holds at most 85 bytes, and a line end takes two of them. So 83 characters and their
// line end fit exactly (83 + 2 = 85), while after 84 the CR LF goes out alone, never split. The
// line of 200 leaves as 85, 85 and 30 plus its line end.
INSTANTIATE_TEST_SUITE_P(Table, CallbackWriterPieces, testing::Values(
    callback_case{"empty_text_makes_no_call", "", {}},
    callback_case{"line_and_a_rest", "abc\ndef", {"abc\r\n", "def"}},
    callback_case{"lone_line_end", "\n", {"\r\n"}},
    callback_case{"empty_line_after_a_line", "abc\n\n", {"abc\r\n", "\r\n"}},
    callback_case{"text_without_line_end", "label", {"label"}},
    callback_case{"83_characters_and_lf_fill_it", xs(83) + "\n", {xs(83) + "\r\n"}},
    callback_case{"84_characters_and_lf_then_lf_alone", xs(84) + "\n", {xs(84), "\r\n"}},
    callback_case{"85_characters_and_lf", xs(85) + "\n", {xs(85), "\r\n"}},
    callback_case{"85_characters_fill_the_buffer", xs(85), {xs(85)}},
    callback_case{"86_characters_without_lf", xs(86), {xs(85), "x"}},
    callback_case{"long_line_in_parts_in_order", xs(200) + "\nz", {xs(85), xs(85), xs(30) + "\r\n", "z"}}), row_name());
}  // namespace

TEST(CallbackWriter, NoPieceIsLongerThanTheLineBufferHolds) {
    start_fresh(INFO_CONSOLE);
    callback_address = {0x0100, 0x2000};
    std::string text;
    // Lengths from 80 to 179 cross both the one-piece limit of 85 bytes and the two-piece limit of
    // 170.
    for (size_t n = 80; n < 180; ++n) text += xs(n) + "\n";
    write_text(text.c_str());
    std::string joined;
    for (const auto& piece : fake.callback_pieces) {
        EXPECT_LE(piece.size(), LINE_BUFFER_SIZE - 1u);
        joined += piece;
    }
    std::string expected;
    for (size_t n = 80; n < 180; ++n) expected += xs(n) + "\r\n";
    // Where the cuts fall is left open here; joined together, the pieces must lose, repeat or
    // reorder nothing.
    EXPECT_EQ(joined, expected);
}

TEST(CallbackWriter, PagingPlaysNoPart) {
    start_fresh(INFO_CONSOLE);
    callback_address = {0x0100, 0x2000};
    // Thirty lines overrun the 25-row screen, so a pause for paging would take this key. It must
    // still be queued at the end.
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
    // write_chars gives three blanks, the width of 3 puts two blanks before the 5, and the hex
    // word comes as one blank, four digits and its suffix. Nothing is gathered across calls.
    EXPECT_EQ(fake.callback_pieces, (pieces{" ", " ", " ", " ", " ", "5", " ", "0012", "h", "\r\n"}));
}

TEST(CallbackWriter, CallBackWinsOverRedirectedOutput) {
    // start_fresh runs in each round, so pieces from the first kind of output cannot satisfy the
    // check for the second.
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
    // Only the segment switches the call-back on; an offset without one is ignored. Output is read
    // without a flush, so it must already have reached DOS.
    callback_address = {0x1234, 0x0000};
    write_text("abc\n");
    EXPECT_TRUE(fake.callback_pieces.empty());
    EXPECT_EQ(fake.out(), "abc\r\n");
}
