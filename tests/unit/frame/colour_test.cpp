// write_colour_text: straight onto a colour console's screen, else the ordinary writer.
#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"

namespace {
using cell = std::pair<uint8_t, uint8_t>;

// A cell is character, then attribute. A position nobody wrote reads as {0, 0}, which matches none
// of the expected cells because their attributes all differ from 0.
cell screen_at(uint8_t row, uint8_t column) {
    auto it = fake.screen.find({row, column});
    return it == fake.screen.end() ? cell{0, 0} : it->second;
}

void expect_cursor(uint8_t row, uint8_t column) {
    EXPECT_EQ(fake.cursor_row, row);
    EXPECT_EQ(fake.cursor_column, column);
}
}  // namespace

TEST(write_colour_text, colour_console_gets_every_byte_in_the_current_colour) {
    start_fresh(INFO_CONSOLE);
    fake.cursor_row = 3;
    fake.cursor_column = 10;
    set_text_colour(14, 0);
    write_colour_text(" 42%");
    EXPECT_EQ(screen_at(3, 10), cell(' ', 0x0E));
    EXPECT_EQ(screen_at(3, 11), cell('4', 0x0E));
    EXPECT_EQ(screen_at(3, 12), cell('2', 0x0E));
    EXPECT_EQ(screen_at(3, 13), cell('%', 0x0E));
    expect_cursor(3, 14);
    EXPECT_EQ(fake.out(), "");
}

TEST(write_colour_text, percent_sign_shows_alike_where_colour_is_not_used) {
    struct setting {
        const char* what;
        uint8_t mode;
        uint16_t info;
    };
    // Two separate conditions turn direct screen output off: mode 7 has no colour, while the file
    // and NUL rows keep colour mode 3 but do not have the console on handle 1.
    for (const auto& s : {setting{"monochrome", 7, INFO_CONSOLE}, setting{"file", 3, INFO_FILE_ON_C},
                          setting{"NUL", 3, INFO_NUL}}) {
        start_fresh(s.info);
        fake.video_mode = s.mode;
        // start_fresh has already run detect_console, before the video mode was changed, so the
        // console state must be worked out again.
        detect_console();
        set_text_colour(4, 0);
        // The percent sign must come through as a plain byte, not start a format, and the bytes
        // above 7Fh must stay unchanged.
        write_colour_text(" 42% \xDB\xDD");
        EXPECT_EQ(flushed_out(), " 42% \xDB\xDD") << s.what;
        EXPECT_TRUE(fake.screen.empty()) << s.what;
    }
}

TEST(write_colour_text, gauge_line_end_leaves_cursor_at_column_0_over_a_blank_in_startup_colours) {
    start_fresh(INFO_CONSOLE);
    fake.cursor_row = 5;
    fake.cursor_column = 0;
    // The cell starts with another character and another colour, so the check below proves that
    // both were overwritten.
    fake.screen[{5, 0}] = {'?', 0x4E};
    set_text_attribute(console.saved_attribute);
    // The first CR keeps column 0, 'a' lands there, the second CR goes back, the blank covers the
    // 'a', and the last CR returns once more. Column 1 stays untouched because a CR takes no cell.
    write_colour_text("\ra\r \r");
    EXPECT_EQ(screen_at(5, 0), cell(' ', 0x07));
    EXPECT_EQ(fake.screen.count({5, 1}), 0u);
    expect_cursor(5, 0);
}

TEST(write_colour_text, carriage_return_in_mid_line_goes_back_to_column_0) {
    start_fresh(INFO_CONSOLE);
    fake.cursor_row = 7;
    fake.cursor_column = 40;
    set_text_colour(3, 0);
    // 'a' and 'b' go to columns 40 and 41; CR changes the column but not the row, so 'c' lands at
    // (7, 0) and the cursor ends at column 1.
    write_colour_text("ab\rc");
    EXPECT_EQ(screen_at(7, 40), cell('a', 0x03));
    EXPECT_EQ(screen_at(7, 41), cell('b', 0x03));
    EXPECT_EQ(screen_at(7, 0), cell('c', 0x03));
    expect_cursor(7, 1);
}

TEST(write_colour_text, control_bytes_other_than_cr_are_shown_as_characters) {
    start_fresh(INFO_CONSOLE);
    set_text_colour(7, 0);
    // Bell, backspace, LF and ESC each take one cell and move the cursor one column. Handled as
    // controls, LF would change the row and backspace would step back.
    write_colour_text("\x07\x08\x0A\x1B");
    EXPECT_EQ(screen_at(0, 0), cell(0x07, 0x07));
    EXPECT_EQ(screen_at(0, 1), cell(0x08, 0x07));
    EXPECT_EQ(screen_at(0, 2), cell(0x0A, 0x07));
    EXPECT_EQ(screen_at(0, 3), cell(0x1B, 0x07));
    expect_cursor(0, 4);
}

TEST(write_colour_text, wraps_past_the_last_column) {
    start_fresh(INFO_CONSOLE);
    fake.cursor_row = 2;
    fake.cursor_column = 78;
    set_text_colour(5, 0);
    // Column 79 is the last one: 'a' and 'b' fill columns 78 and 79, and 'c' continues at column 0
    // of the next row without a scroll.
    write_colour_text("abc");
    EXPECT_EQ(screen_at(2, 78), cell('a', 0x05));
    EXPECT_EQ(screen_at(2, 79), cell('b', 0x05));
    EXPECT_EQ(screen_at(3, 0), cell('c', 0x05));
    expect_cursor(3, 1);
    EXPECT_EQ(fake.scrolls, 0);
}

TEST(write_colour_text, scrolls_past_the_bottom_right_corner) {
    start_fresh(INFO_CONSOLE);
    fake.cursor_row = 24;
    fake.cursor_column = 79;
    set_text_colour(2, 0);
    // 'x' fills the last cell of row 24. Moving on from there scrolls the screen by one row, which
    // carries 'x' up to row 23, and 'y' starts the freed bottom row.
    write_colour_text("xy");
    EXPECT_EQ(fake.scrolls, 1);
    EXPECT_EQ(screen_at(23, 79), cell('x', 0x02));
    EXPECT_EQ(screen_at(24, 0), cell('y', 0x02));
    expect_cursor(24, 1);
}

TEST(write_colour_text, colour_and_background_make_the_attribute) {
    start_fresh(INFO_CONSOLE);
    // The background goes into the upper four bits: 1 * 16 + 4 = 0x14. set_text_attribute takes
    // the finished byte instead, and bit 7 of 0x9F is kept.
    set_text_colour(4, 1);
    write_colour_text("a");
    set_text_attribute(0x9F);
    write_colour_text("b");
    EXPECT_EQ(screen_at(0, 0), cell('a', 0x14));
    EXPECT_EQ(screen_at(0, 1), cell('b', 0x9F));
}

TEST(write_colour_text_times, repeats_and_ignores_0_or_less) {
    start_fresh(INFO_CONSOLE);
    set_text_colour(7, 0);
    write_colour_text_times("\xDB", 0);
    write_colour_text_times("\xDB", -3);
    write_colour_text_times("\xDB", 3);
    // The map has one entry per cell written, so 3 entries show that the calls with 0 and -3 drew
    // nothing.
    EXPECT_EQ(fake.screen.size(), 3u);
    expect_cursor(0, 3);
}

TEST(write_colour_text, report_then_gauge_line_lands_after_the_stream_text) {
    start_fresh(INFO_CONSOLE);
    write_text("head\n");
    fake.cursor_row = 1;  // where the console left the cursor after the stream text
    fake.cursor_column = 0;
    set_text_colour(4, 0);
    write_colour_text("Red");
    // The text for the screen must not show up in the stream, and the stream text must already be
    // out, since the two reach the screen by different ways.
    EXPECT_EQ(fake.out(), "head\r\n");
    EXPECT_EQ(screen_at(1, 0), cell('R', 0x04));
}
