// The port label, the report head's columns, gauge bars, percentages and the failure reports.
#include <gtest/gtest.h>

#include "dyemeter/port_report.h"
#include "tests/unit/dyemeter/support.h"
#include "tests/unit/row_name.h"

namespace {

// Block characters of code page 437: DBh fills the whole cell, DEh its right half and DDh its left
// half.
const std::string FULL = "\xDB";
const std::string RIGHT_HALF = "\xDE";
const std::string LEFT_HALF = "\xDD";
// Follows the line end of each gauge. On a screen the blank overwrites the "a" and the last CR
// leaves the cursor in column 0; in a redirected file all five bytes remain.
const std::string RESET = "\ra\r \r";

std::string times(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct gauge_case {
    const char* name;
    int16_t percent;
    std::string shown;  // everything behind the label and its blank, up to the line end
};
void PrintTo(const gauge_case& c, std::ostream* os) { *os << "percent " << c.percent; }

class WriteGauge : public testing::TestWithParam<gauge_case> {};

// The bar has 102 half cells, numbered from 0, and percent p fills halves 1 to p. So 10 percent
// gives the right half of cell 0, cells 1 to 4 in full (halves 2 to 9) and the left half of cell
// 5, with 45 blanks behind. A value outside 0 to 100 gets the message and no bar at all.
TEST_P(WriteGauge, HalfCellBarOfFiftyOneCells) {
    start_redirected();
    write_gauge(7, "Black:    ", GetParam().percent);
    EXPECT_EQ(flushed_out(), "Black:     " + GetParam().shown + "\r\n" + RESET);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteGauge, testing::Values(
    gauge_case{"percent_0", 0, "  0% " + times(" ", 51)},
    gauge_case{"percent_1", 1, "  1% " + RIGHT_HALF + times(" ", 50)},
    gauge_case{"percent_2", 2, "  2% " + RIGHT_HALF + LEFT_HALF + times(" ", 49)},
    gauge_case{"percent_3", 3, "  3% " + RIGHT_HALF + FULL + times(" ", 49)},
    gauge_case{"percent_10", 10, " 10% " + RIGHT_HALF + times(FULL, 4) + LEFT_HALF + times(" ", 45)},
    gauge_case{"percent_50", 50, " 50% " + RIGHT_HALF + times(FULL, 24) + LEFT_HALF + times(" ", 25)},
    gauge_case{"percent_99", 99, " 99% " + RIGHT_HALF + times(FULL, 49) + " "},
    gauge_case{"percent_100", 100, "100% " + RIGHT_HALF + times(FULL, 49) + LEFT_HALF},
    gauge_case{"minus_1_is_illegal", -1, "      Illegal %"},
    gauge_case{"percent_101_is_illegal", 101, "      Illegal %"}), row_name());

// Ports are counted from 0 inside the program and from 1 in the label, so port 8 is LPT9.
TEST(WritePortLabel, TwoLineEndsLptDigitColonTwoBlanks) {
    start_redirected();
    write_port_label(0);
    write_port_label(8);
    EXPECT_EQ(flushed_out(), "\r\n\r\nLPT1:  \r\n\r\nLPT9:  ");
}

// The ruler is 51 characters wide like the bar: a corner, nine groups of four lines and a tick,
// four lines and a corner. A tick every 5 cells therefore marks 10 percent, and the last digit of
// each number stands above its mark.
TEST(WriteGaugeHeader, ScaleAndRulerStartInTheFirstBarColumn) {
    for (int16_t width : {10, 14}) {
        start_redirected();
        load_device_id("MFG:ACME;MDL:Jet;VSTATUS:$0,KP050;X:1;");
        // Framing puts a semicolon before the text, hence the one that leads the skipped part; the
        // pointer ends up on the V of VSTATUS.
        const char* field = device_id_text() + std::strlen(";MFG:ACME;MDL:Jet;");
        write_gauge_header(2, field, width);
        // The bar starts behind the label, one blank, three places for the number, the percent
        // sign and a blank: width + 6.
        std::string pad(width + 6, ' ');
        std::string expected = "\r\n\r\nLPT3:  ACME Jet\r\n" + times("\xCD", 75) + "\r\n" + "VSTATUS:$0,KP050;\r\n" +
                               times("\xC4", 75) + "\r\n\r\n" + pad +
                               "0   10   20   30   40   50   60   70   80   90  100\r\n" + pad + "\xDA" +
                               times(times("\xC4", 4) + "\xC2", 9) + times("\xC4", 4) + "\xBF\r\n";
        EXPECT_EQ(flushed_out(), expected) << width;
        // The header prints the field only up to its semicolon, and the buffer must read on
        // unchanged afterwards, with X:1 still there.
        EXPECT_STREQ(field, "VSTATUS:$0,KP050;X:1;");
    }
}

// The label takes 10 columns, so the bar starts in column 16. Half 10 is the left half of cell 5,
// which is column 21, the same as 10 + 11.
TEST(WriteGauge, TenPercentEndsUnderTheFirstTick) {
    start_redirected();
    write_gauge(7, "Black:    ", 10);
    std::string line = flushed_out();
    // Bar from column w+6; the first tick of the ruler stands in column w+11.
    EXPECT_EQ(line.substr(10 + 11, 1), LEFT_HALF);
}

TEST(WriteGauge, ColourConsoleDrawsInTheInkColourThenRestoresTheStartAttribute) {
    start_on_console();
    fake.attribute_at_cursor = 0x1E;
    // start_on_console has already run the detection with attribute 07h, so it must run again to
    // pick up 1Eh as the start-up attribute.
    detect_console();
    write_gauge(14, "Yellow:       ", 2);
    // Label, blank, number, percent sign with its blank, bar, and the two cells of the reset. It
    // is an ASSERT because the indexing below needs at least two cells.
    ASSERT_EQ(fake.screen_cells.size(), 14u + 1 + 3 + 2 + 51 + 2u);
    for (size_t i = 0; i + 2 < fake.screen_cells.size(); ++i) EXPECT_EQ(fake.screen_cells[i].second, 0x0E) << i;
    // "a", blank and nothing else of "\ra\r \r" reaches a cell, in the start-up attribute.
    EXPECT_EQ(fake.screen_cells[fake.screen_cells.size() - 2].second, 0x1E);
    EXPECT_EQ(fake.screen_cells.back(), std::make_pair(uint8_t(' '), uint8_t(0x1E)));
    // Text on the colour path goes to the screen cell by cell through the BIOS, so only the line
    // end passes through DOS.
    EXPECT_EQ(flushed_out(), "\r\n");
}

TEST(ReportPortError, LabelDoubleRuleMessage) {
    start_redirected();
    report_port_error(4, "No Printer is currently attached to this Port.");
    EXPECT_EQ(flushed_out(), "\r\n\r\nLPT5:  \r\n" + times("\xCD", 75) +
                                 "\r\nNo Printer is currently attached to this Port.\r\n");
}

// There is no MDL field, so the title is the maker alone with no blank behind it. Each field gets
// a line of its own and keeps its semicolon.
TEST(ReportPrinterError, NameFieldsBetweenSingleRulesThenMessage) {
    start_redirected();
    load_device_id("MFG:ACME;CLS:SCANNER;");
    report_printer_error(0, "This Device does not appear to be a compatible Printer.");
    EXPECT_EQ(flushed_out(), "\r\n\r\nLPT1:  ACME\r\n" + times("\xC4", 75) + "\r\nMFG:ACME;\r\nCLS:SCANNER;\r\n" +
                                 times("\xC4", 75) +
                                 "\r\nThis Device does not appear to be a compatible Printer.\r\n");
}

}  // namespace
