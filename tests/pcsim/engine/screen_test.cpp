// The text screen on its own: the screen-log row form and the BIOS window rules.
#include <gtest/gtest.h>

#include <memory>

#include "pcsim/screen/screen.h"

namespace {

// These tests drive a text screen that draws into a plain block of memory standing for the PC's
// first megabyte. The fixture hands the screen a raw pointer to that memory, so the memory is
// declared first and outlives the screen. Each test puts cells or types characters, then reads
// back cells, cursor, history, the log text or the drawn terminal output. History is the thread
// through them: only some scrolls add to it, and it must survive a mode set.
struct fixture {
    std::unique_ptr<uint8_t[]> ram{new uint8_t[0x100000]()};
    pcsim::screen s;
    fixture() { s.reset(ram.get(), pcsim::MODE_COLOUR_TEXT, 25, 0x07); }
};

TEST(ScreenLog, RowIsCp437AsUtf8ThenTabThenHexAttributes) {
    // A cell holds the attribute in its high byte and the character in its low byte: 1FC9h is
    // character C9h in attribute 1Fh. Character 00h in the third cell comes out as a space.
    std::vector<uint16_t> cells = {0x1FC9, 0x0701, 0x4E00, 0x07B0};
    EXPECT_EQ(pcsim::screen::row_text(cells), "\xE2\x95\x94\xE2\x98\xBA \xE2\x96\x91\t1F074E07");
}

TEST(ScreenLog, ListsHistoryThenScreenWithCursor) {
    fixture f;
    f.s.put(24, 0, 'Z', 0x1E);
    // Putting Z on row 24 left the cursor at the top, so this line feed only moves it to row 1 and
    // nothing scrolls.
    f.s.teletype('\n');
    std::string log = f.s.log_text();
    EXPECT_EQ(log.substr(0, 11), "scrolled 0\n");
    EXPECT_NE(log.find("\nscreen 25 rows, mode 3, cursor 1,0\n"), std::string::npos);
}

TEST(ScreenWindow, ScrollOfAPartOfTheScreenKeepsNoHistory) {
    fixture f;
    f.s.put(0, 10, 'A', 0x07);
    f.s.put(1, 10, 'B', 0x07);
    f.s.scroll_up(0, 10, 5, 20, 1, 0x70);   // a window, not the full width
    EXPECT_TRUE(f.s.history().empty());
    EXPECT_EQ(f.s.char_at(0, 10), 'B');
    EXPECT_EQ(f.s.attribute_at(5, 10), 0x70);   // the new line takes the given attribute
    // Column 9 lies just left of the window and must stay untouched.
    EXPECT_EQ(f.s.char_at(0, 9), ' ');
}

TEST(ScreenWindow, ClearingTheWholeScreenKeepsNoHistory) {
    fixture f;
    f.s.put(0, 0, 'A', 0x07);
    // A line count of 0 clears the whole window instead of moving it by no lines.
    f.s.scroll_up(0, 0, 24, 79, 0, 0x1F);
    EXPECT_TRUE(f.s.history().empty());
    EXPECT_EQ(f.s.char_at(0, 0), ' ');
    EXPECT_EQ(f.s.attribute_at(24, 79), 0x1F);
}

TEST(ScreenWindow, ScrollDownMovesLinesDownAndBlanksTheTop) {
    fixture f;
    f.s.put(0, 0, 'A', 0x07);
    f.s.scroll_down(0, 0, 24, 79, 2, 0x17);
    EXPECT_EQ(f.s.char_at(2, 0), 'A');
    EXPECT_EQ(f.s.attribute_at(0, 0), 0x17);
}

TEST(Teletype, WrapsAtColumn80AndKeepsTheCellAttribute) {
    fixture f;
    // 4Eh differs from the fixture's 07h, so the check below shows that teletype writes the
    // character alone.
    f.s.put(0, 79, ' ', 0x4E);
    f.s.set_cursor(0, 79);
    f.s.teletype('x');
    EXPECT_EQ(f.s.char_at(0, 79), 'x');
    EXPECT_EQ(f.s.attribute_at(0, 79), 0x4E);
    EXPECT_EQ(f.s.cursor_row(), 1);
    EXPECT_EQ(f.s.cursor_column(), 0);
}

TEST(Teletype, ScrollAtBottomBlanksWithAttributeUnderTheCursor) {
    fixture f;
    f.s.put(24, 0, ' ', 0x1F);
    f.s.set_cursor(24, 0);
    f.s.teletype('\n');
    EXPECT_EQ(f.s.history().size(), 1u);
    // Column 5 held 07h before; it has 1Fh now because the whole new row takes the attribute found
    // at column 0.
    EXPECT_EQ(f.s.attribute_at(24, 5), 0x1F);
}

std::string drawn(pcsim::screen& s) {
    FILE* out = std::tmpfile();
    s.show_live(out, true);
    std::string text;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(ScreenMode, ModeSetKeepsWhatScrolledOffAndTheLiveViewGoesOnBelowIt) {
    fixture f;
    f.s.reset(f.ram.get(), pcsim::MODE_COLOUR_TEXT, 50, 0x07);
    f.s.set_cursor(49, 0);
    f.s.teletype('\n');
    f.s.teletype('\n');
    drawn(f.s);                                  // shows 2 history rows and 50 screen rows
    f.s.reset(f.ram.get(), pcsim::MODE_COLOUR_TEXT, 25, 0x07);   // AH=00h: 25 rows
    f.s.put(0, 0, 'B', 0x07);
    f.s.set_cursor(24, 0);
    f.s.teletype('\n');                          // the row with B scrolls off
    ASSERT_EQ(f.s.history().size(), 3u);
    EXPECT_EQ(f.s.history()[2][0], 0x0742);
    std::string second = drawn(f.s);
    // The first drawing left the cursor on the last of 50 screen rows, so going up 49 reaches the
    // first of them. The two history rows above stay, and B, now history too, is drawn right below
    // them.
    EXPECT_EQ(second.rfind("\r\x1b[49A\x1b[0;37;40mB ", 0), 0u) << second.substr(0, 40);
    EXPECT_EQ(second.substr(second.size() - 3), "\x1b[J");   // the 25 rows of the taller screen below go
    EXPECT_EQ(f.s.log_text().substr(0, 11), "scrolled 3\n");
}

TEST(ScreenMode, MonoTextLivesAtB000) {
    fixture f;
    f.s.reset(f.ram.get(), pcsim::MODE_MONO_TEXT, 25, 0x07);
    f.s.put(0, 0, 'M', 0x0F);
    EXPECT_EQ(f.ram[0xB0000], 'M');
    EXPECT_EQ(f.ram[0xB0001], 0x0F);
}

}  // namespace
