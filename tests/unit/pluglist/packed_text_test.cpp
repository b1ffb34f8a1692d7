// Packed report texts: unpacked byte for byte, and handed on in the pieces of the readable text.
#include "pluglist/packed_text.h"

#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/pluglist_test_support.h"
#include "tests/unit/row_name.h"

namespace {
class PackedTexts : public pluglist_test {};

// Runs of every kind the reports have, and the edges of the packing: 3 equal bytes stay as they
// are, 4 become a run, LFs in a run, a text without a last LF, lines of 80 blanks.
constexpr char RUNS[] = "    DEVICES   \n\xCD\xCD\xCD\xCD\xCD  ab\n\n\n\n\nend";
constexpr auto PACKED_RUNS = pack_text<packed_size(RUNS)>(RUNS);
constexpr char ABC[] = "aaabbbbc";
constexpr auto PACKED_ABC = pack_text<packed_size(ABC)>(ABC);
constexpr char LONG_RUN[] =
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n"
    "                                                                                \n";
constexpr auto PACKED_LONG_RUN = pack_text<packed_size(LONG_RUN)>(LONG_RUN);

TEST_F(PackedTexts, PackingKeepsShortRunsAndShortensLongOnes) {
    EXPECT_EQ(sizeof PACKED_ABC.bytes, 3u + 3u + 1u + 1u);  // "aaa", mark 4 'b', "c", NUL
    EXPECT_LT(sizeof PACKED_RUNS.bytes, sizeof RUNS);
    EXPECT_LT(sizeof PACKED_LONG_RUN.bytes, 20u);
}

struct text_case {
    const char* name;
    const char* packed;
    const char* readable;
};
void PrintTo(const text_case& c, std::ostream* os) { *os << c.name; }

class PackedTextUnpacked : public pluglist_test, public testing::WithParamInterface<text_case> {};

TEST_P(PackedTextUnpacked, IsTheReadableTextByteForByte) {
    write_packed(GetParam().packed);
    EXPECT_EQ(report(), GetParam().readable);
}

INSTANTIATE_TEST_SUITE_P(Table, PackedTextUnpacked, testing::Values(
    text_case{"runs_of_every_kind", PACKED_RUNS.bytes, RUNS},
    text_case{"three_equal_bytes_stay_four_become_a_run", PACKED_ABC.bytes, ABC},
    text_case{"lines_of_80_blanks", PACKED_LONG_RUN.bytes, LONG_RUN}), row_name());

// A call-back receives a piece per line, as from one write_text of the readable text, and the
// rest after the last LF as a piece of its own.
TEST_F(PackedTexts, CallBackReceivesOnePiecePerLine) {
    callback_address = {0x0100, 0x2000};
    write_packed(PACKED_RUNS.bytes);
    callback_address = {0, 0};
    const std::vector<std::string> pieces = {"    DEVICES   \r\n", "\xCD\xCD\xCD\xCD\xCD  ab\r\n", "\r\n", "\r\n", "\r\n",
                                             "\r\n", "end"};
    EXPECT_EQ(fake.callback_pieces, pieces);
}
}  // namespace
