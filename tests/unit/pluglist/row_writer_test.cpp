// The row pattern writer: the same text, in the same call-back pieces, as the calls it stands for.
#include "pluglist/row_writer.h"

#include <functional>
#include <string>
#include <vector>

#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/pluglist_test_support.h"
#include "tests/unit/row_name.h"

namespace {
// These tests check that write_row gives the same output as a series of single write calls.
// pieces_of sends a writer's output to the fake call-back and returns the pieces, so the
// comparison covers where the output is divided and not only its text. Two further tests leave the
// call-back unset and read the joined text from standard output.
class RowWriter : public pluglist_test {
protected:
    // The pieces that a call-back receives from `write`.
    std::vector<std::string> pieces_of(const std::function<void()>& write) {
        fake.callback_pieces.clear();
        // An address that is not zero turns the output to the call-back. It is set to zero again
        // after the write, so that later output goes to standard output.
        callback_address = {0x0100, 0x2000};
        write();
        callback_address = {0, 0};
        return fake.callback_pieces;
    }
};

struct row_case {
    const char* name;
    std::function<void()> pattern;
    // The single calls whose pieces the pattern must reproduce, in the same order.
    std::function<void()> calls;
};
void PrintTo(const row_case& c, std::ostream* os) { *os << c.name; }

class RowPattern : public RowWriter, public testing::WithParamInterface<row_case> {};

TEST_P(RowPattern, PiecesAsOfTheCallsItStandsFor) {
    std::vector<std::string> expected = pieces_of(GetParam().calls);
    // Two empty lists would be equal and prove nothing, so the single calls must have reached the
    // call-back.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(pieces_of(GetParam().pattern), expected);
}

// %d, %X and %H take a least width as one digit. %H puts an h behind the word and %X nothing,
// except that a colon directly after %2X goes into the piece of the word as its suffix. An LF is a
// line end of its own, even between two others.
INSTANTIATE_TEST_SUITE_P(Table, RowPattern, testing::Values(
    row_case{"decimals_negative_and_too_wide",
         [] { write_row("%2d%4d%1d", 7, -32, 1234); },
         [] { write_decimal(7, 2); write_decimal(-32, 4); write_decimal(1234, 1); }},
    row_case{"hex_words_with_h_and_blanks",
         [] { write_row("%1X%2H%0H", 0x00AB, 0xFFFF, 0x0100); },
         [] { write_hex_word(0x00AB, 1, 0); write_hex_word(0xFFFF, 2, 'h'); write_hex_word(0x0100, 0, 'h'); }},
    row_case{"literal_runs_around_fields_and_texts",
         [] { write_row(" Vendor:%1H = %s and%s", 0x8086, "PCI ", ""); },
         [] {
             write_text(" Vendor:"); write_hex_word(0x8086, 1, 'h'); write_text(" = ");
             write_text("PCI "); write_text(" and"); write_text("");
         }},
    row_case{"each_lf_a_piece_of_its_own",
         [] { write_row("\nHost %1d\n\nend\n", 3); },
         [] {
             write_line_end(); write_text("Host "); write_decimal(3, 1); write_line_end();
             write_line_end(); write_text("end"); write_line_end();
         }},
    row_case{"colon_behind_a_hex_word_as_its_suffix",
         [] { write_row("%2X:%0Hh", 0x1234, 0x0100); },
         [] { write_hex_word(0x1234, 2, ':'); write_hex_word(0x0100, 0, 'h'); write_text("h"); }}),
    row_name());

TEST_F(RowWriter, RowOnTheConsoleIsTheTextOfItsFields) {
    // The fields follow each other without blanks, so the gaps come from the widths: %2d gives
    // "11", %4d gives " 255" and %1H gives "8086h" straight behind it.
    write_row(" Host Index: %2d  Host Type: %s  IRQ#: %2d%4d%1H\n", 0, "UHCI", 11, 255, 0x8086);
    EXPECT_EQ(report(), " Host Index:  0  Host Type: UHCI  IRQ#: 11 255 8086h\n");
}

// A literal run longer than the writer's piece comes out whole, in parts, none past its buffer.
TEST_F(RowWriter, LiteralRunLongerThanAPieceLosesNoCharacter) {
    std::string run(200, 'x');
    // The joined string is a temporary that lives until write_row has returned, so the pointer is
    // valid for the whole call.
    write_row((run + "%1d\n").c_str(), 5);
    EXPECT_EQ(report(), run + "5\n");
}
}  // namespace
