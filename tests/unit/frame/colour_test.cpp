// write_colour_text: straight onto a colour console's screen, else the ordinary writer.
#include <gtest/gtest.h>

#include <map>

#include "tests/unit/frame/frame_test_support.h"
#include "tests/unit/row_name.h"

namespace {
using cell = std::pair<uint8_t, uint8_t>;

// A position never written gives character 0 with attribute 0, so a missing cell fails the
// comparison instead of stopping the test.
cell screen_at(uint8_t row, uint8_t column) {
    auto it = fake.screen.find({row, column});
    return it == fake.screen.end() ? cell{0, 0} : it->second;
}

void expect_cursor(uint8_t row, uint8_t column) {
    EXPECT_EQ(fake.cursor_row, row);
    EXPECT_EQ(fake.cursor_column, column);
}
}  // namespace

// One text written at a cursor in a colour: the cells it leaves (and nothing else), where the cursor
// stands, how often the screen scrolled, and that none of it went through DOS.
struct screen_case {
    const char* name;
    uint8_t row, column;          // the cursor before
    std::map<std::pair<uint8_t, uint8_t>, cell> before;  // cells on the screen before
    int16_t foreground, background;  // set_text_colour; -1: the start-up attribute instead
    const char* text;
    // Compared as a whole map, so a stray cell fails the test just as a missing one does.
    std::map<std::pair<uint8_t, uint8_t>, cell> after;
    uint8_t row_after, column_after;
    uint16_t scrolls;
};
void PrintTo(const screen_case& c, std::ostream* os) { *os << c.name; }

class WriteColourText : public testing::TestWithParam<screen_case> {};

TEST_P(WriteColourText, ColourConsoleCellsAndCursor) {
    const screen_case& c = GetParam();
    start_fresh(INFO_CONSOLE);
    // The cursor and cells have to be set after start_fresh, which puts the machine back to its
    // start-up state.
    fake.cursor_row = c.row;
    fake.cursor_column = c.column;
    fake.screen = c.before;
    // The saved attribute is the one found at start-up, 07h on the fresh machine, which the gauge
    // row expects back.
    if (c.foreground < 0) set_text_attribute(console.saved_attribute);
    else set_text_colour(static_cast<uint8_t>(c.foreground), static_cast<uint8_t>(c.background));
    write_colour_text(c.text);
    EXPECT_EQ(fake.screen, c.after);
    expect_cursor(c.row_after, c.column_after);
    EXPECT_EQ(fake.scrolls, c.scrolls);
    EXPECT_EQ(fake.out(), "");
}

// The background goes into the high four bits and the foreground into the low four, so 14 on 0 is
// 0Eh. From column 78, abc fills 78 and 79 and puts c at column 0 of the next row. In the corner
// row, x is written at row 24 and ends up at row 23 because the screen scrolls before y.
INSTANTIATE_TEST_SUITE_P(Table, WriteColourText, testing::Values(
    screen_case{"every_byte_in_the_current_colour", 3, 10, {}, 14, 0, " 42%",
                {{{3, 10}, {' ', 0x0E}}, {{3, 11}, {'4', 0x0E}}, {{3, 12}, {'2', 0x0E}}, {{3, 13}, {'%', 0x0E}}},
                3, 14, 0},
    // A gauge line's end leaves the cursor at column 0 over a blank in the start-up colours.
    screen_case{"gauge_line_end", 5, 0, {{{5, 0}, {'?', 0x4E}}}, -1, 0, "\ra\r \r",
                {{{5, 0}, {' ', 0x07}}}, 5, 0, 0},
    screen_case{"carriage_return_goes_back_to_column_0", 7, 40, {}, 3, 0, "ab\rc",
                {{{7, 40}, {'a', 0x03}}, {{7, 41}, {'b', 0x03}}, {{7, 0}, {'c', 0x03}}}, 7, 1, 0},
    screen_case{"control_bytes_other_than_cr_are_characters", 0, 0, {}, 7, 0, "\x07\x08\x0A\x1B",
                {{{0, 0}, {0x07, 0x07}}, {{0, 1}, {0x08, 0x07}}, {{0, 2}, {0x0A, 0x07}}, {{0, 3}, {0x1B, 0x07}}},
                0, 4, 0},
    screen_case{"wraps_past_the_last_column", 2, 78, {}, 5, 0, "abc",
                {{{2, 78}, {'a', 0x05}}, {{2, 79}, {'b', 0x05}}, {{3, 0}, {'c', 0x05}}}, 3, 1, 0},
    screen_case{"scrolls_past_the_bottom_right_corner", 24, 79, {}, 2, 0, "xy",
                {{{23, 79}, {'x', 0x02}}, {{24, 0}, {'y', 0x02}}}, 24, 1, 1}),
    row_name());

// Either field alone is enough to rule out colour: the monochrome row has a console, and the other
// two have a colour mode but redirected output.
struct plain_output_case {
    const char* name;
    uint8_t mode;
    uint16_t info;
};
void PrintTo(const plain_output_case& c, std::ostream* os) { *os << c.name; }

class WriteColourTextWithoutColour : public testing::TestWithParam<plain_output_case> {};

TEST_P(WriteColourTextWithoutColour, PercentSignShowsAlike) {
    start_fresh(GetParam().info);
    fake.video_mode = GetParam().mode;
    // Detection has to run again because the video mode was changed after start_fresh.
    detect_console();
    set_text_colour(4, 0);
    // The percent sign must not act as a format character, and bytes above 7Fh must pass through
    // unchanged.
    write_colour_text(" 42% \xDB\xDD");
    EXPECT_EQ(flushed_out(), " 42% \xDB\xDD");
    EXPECT_TRUE(fake.screen.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, WriteColourTextWithoutColour, testing::Values(
    plain_output_case{"monochrome", 7, INFO_CONSOLE},
    plain_output_case{"file", 3, INFO_FILE_ON_C},
    plain_output_case{"nul", 3, INFO_NUL}), row_name());

TEST(WriteColourText, ColourAndBackgroundMakeTheAttribute) {
    start_fresh(INFO_CONSOLE);
    set_text_colour(4, 1);
    write_colour_text("a");
    set_text_attribute(0x9F);
    write_colour_text("b");
    // Foreground 4 on background 1 gives 1 * 16 + 4 = 14h, while set_text_attribute takes the
    // finished byte as it is. The b stands in column 1 because the first write moved the cursor.
    EXPECT_EQ(screen_at(0, 0), cell('a', 0x14));
    EXPECT_EQ(screen_at(0, 1), cell('b', 0x9F));
}

TEST(WriteColourTextTimes, RepeatsAndIgnores0OrLess) {
    start_fresh(INFO_CONSOLE);
    set_text_colour(7, 0);
    write_colour_text_times("\xDB", 0);
    // The count is signed; a negative one must write nothing rather than turn into a huge unsigned
    // number.
    write_colour_text_times("\xDB", -3);
    write_colour_text_times("\xDB", 3);
    // Three cells in columns 0 to 2 leave the cursor at 3, so the calls with 0 and -3 added
    // nothing.
    EXPECT_EQ(fake.screen.size(), 3u);
    expect_cursor(0, 3);
}

TEST(WriteColourText, ReportThenGaugeLineLandsAfterTheStreamText) {
    start_fresh(INFO_CONSOLE);
    write_text("head\n");
    // Moved by hand because the fake dos_write only records bytes and leaves the cursor alone.
    fake.cursor_row = 1;  // where the console left the cursor after the stream text
    fake.cursor_column = 0;
    set_text_colour(4, 0);
    write_colour_text("Red");
    // The coloured word must be missing here: it goes to the screen through the BIOS, while the
    // stream text went through DOS before it.
    EXPECT_EQ(fake.out(), "head\r\n");
    EXPECT_EQ(screen_at(1, 0), cell('R', 0x04));
}
