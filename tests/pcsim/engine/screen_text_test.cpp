// The screen as readable text: history first, trailing blanks and blank rows below the text left out.
#include <gtest/gtest.h>

#include <memory>

#include "pcsim/screen/screen.h"
#include "pcsim/screen/screen_text.h"

namespace {

struct fixture {
    std::unique_ptr<uint8_t[]> ram{new uint8_t[0x100000]()};
    pcsim::screen s;
    fixture() { s.reset(ram.get(), pcsim::MODE_COLOUR_TEXT, 25, 0x07); }
    void type(const std::string& text) {
        for (char c : text) s.teletype(static_cast<uint8_t>(c));
    }
};

TEST(ScreenText, RowsThatScrolledOffComeFirstThenTheScreenDownToItsLastText) {
    fixture f;
    for (int line = 1; line <= 26; ++line) f.type("line " + std::to_string(line) + "\r\n");
    f.type("last");
    // 27 rows written on 25: the first two scrolled off; no row is lost or doubled.
    std::string expected;
    for (int line = 1; line <= 26; ++line) expected += "line " + std::to_string(line) + "\n";
    EXPECT_EQ(pcsim::screen_text(f.s), expected + "last\n");
}

TEST(ScreenText, BlankRowsBetweenTextsStayAndTrailingBlanksAndZeroBytesGo) {
    fixture f;
    f.s.put(0, 0, 'A', 0x07);
    f.s.put(0, 5, 0x00, 0x07);   // the screen shows 00h as a blank, too
    f.s.put(3, 2, 'B', 0x1F);
    EXPECT_EQ(pcsim::screen_text(f.s), "A\n\n\n  B\n");
}

TEST(ScreenText, Cp437GraphicsAndColoursBecomePlainUtf8Characters) {
    fixture f;
    f.s.put(0, 0, 0xCD, 0x0E);   // double rule
    f.s.put(0, 1, 0xDE, 0x0E);   // right half block
    f.s.put(0, 2, 0xDB, 0x0E);   // full block
    f.s.put(0, 3, 0x19, 0x07);   // down arrow of a MORE divider
    EXPECT_EQ(pcsim::screen_text(f.s), "\xE2\x95\x90\xE2\x96\x90\xE2\x96\x88\xE2\x86\x93\n");
}

TEST(ScreenText, AnEmptyScreenGivesNoText) {
    fixture f;
    EXPECT_EQ(pcsim::screen_text(f.s), "");
}

}  // namespace
