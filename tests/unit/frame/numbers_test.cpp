// Numbers and repeated output: decimal fields, hex words, characters, line ends, texts.
#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"
#include "tests/unit/row_name.h"

namespace {
struct decimal_case {
    const char* name;
    int16_t value;
    // A least width, not a limit: longer numbers are written whole, and 0 or a negative width adds
    // no blanks.
    int16_t width;
    const char* expected;
};
void PrintTo(const decimal_case& c, std::ostream* os) { *os << c.value << " in " << c.width; }

class WriteDecimal : public testing::TestWithParam<decimal_case> {};

TEST_P(WriteDecimal, RightAlignsAndNeverCuts) {
    start_fresh(INFO_CONSOLE);
    write_decimal(GetParam().value, GetParam().width);
    // Console output is unit buffered, so the text is in fake.out() without a flush.
    EXPECT_EQ(fake.out(), GetParam().expected);
}

// -32768 is the delicate value, since its positive counterpart does not fit in int16_t. It takes
// six characters, so a field of 8 puts two blanks before it. The sign counts towards the width: -7
// in 4 gets two blanks, not three.
INSTANTIATE_TEST_SUITE_P(Table, WriteDecimal, testing::Values(
    decimal_case{"padded", 5, 3, "  5"},
    decimal_case{"negative_padded", -7, 4, "  -7"},
    decimal_case{"wider_than_its_field", 1234, 2, "1234"},
    decimal_case{"lowest_in_no_field", -32768, 0, "-32768"},
    decimal_case{"lowest_padded", -32768, 8, "  -32768"},
    decimal_case{"highest_padded", 32767, 6, " 32767"},
    decimal_case{"zero_in_one", 0, 1, "0"},
    decimal_case{"zero_in_no_field", 0, 0, "0"},
    decimal_case{"negative_width", -1, -5, "-1"},
    decimal_case{"exactly_its_field", 100, 3, "100"},
    decimal_case{"two_digits_in_five", 10, 5, "   10"}), row_name());

struct hex_case {
    const char* name;
    uint16_t value;
    // A count of blanks to put in front, not a field width: 2 with 0xABCD gives two blanks and
    // then the four digits.
    uint16_t lead_blanks;
    // 0 means no suffix; no NUL byte may reach the output then.
    char suffix;
    const char* expected;
};
void PrintTo(const hex_case& c, std::ostream* os) { *os << std::hex << c.value; }

class WriteHexWord : public testing::TestWithParam<hex_case> {};

TEST_P(WriteHexWord, FourUpperCaseDigitsBetweenBlanksAndSuffix) {
    start_fresh(INFO_CONSOLE);
    write_hex_word(GetParam().value, GetParam().lead_blanks, GetParam().suffix);
    EXPECT_EQ(fake.out(), GetParam().expected);
}

// The digits are always four, so 0x0012 keeps its leading zeros and 0 comes out as 0000.
INSTANTIATE_TEST_SUITE_P(Table, WriteHexWord, testing::Values(
    hex_case{"leading_zeros_blank_and_h", 0x0012, 1, 'h', " 0012h"},
    hex_case{"no_blank_no_suffix", 0xFFFF, 0, 0, "FFFF"},
    hex_case{"two_blanks", 0xABCD, 2, 'h', "  ABCDh"},
    hex_case{"zero", 0x0000, 0, 'h', "0000h"},
    hex_case{"colon_suffix", 0x0F0A, 0, ':', "0F0A:"}), row_name());
}  // namespace

TEST(WriteChars, RepeatsAnyByteAndNothingFor0) {
    start_fresh(INFO_CONSOLE);
    write_chars(0xCD, 3);
    write_chars('x', 0);
    write_chars(' ', 2);
    // The two blanks follow the three 0xCD bytes directly, which shows that the call with count 0
    // wrote no 'x'. A hex escape takes in all hex digits behind it; the blank ends the last one
    // here.
    EXPECT_EQ(fake.out(), "\xCD\xCD\xCD  ");
}

TEST(WriteNewlines, CountsLineEndsAndIgnores0OrLess) {
    start_fresh(INFO_CONSOLE);
    write_newlines(0);
    write_newlines(-2);
    // Checked before the real call, so that a line end written for 0 or -2 cannot hide among the
    // three that follow.
    EXPECT_EQ(fake.out(), "");
    write_newlines(3);
    EXPECT_EQ(fake.out(), "\r\n\r\n\r\n");
    // Line ends written this way count towards the page just like those inside a text.
    EXPECT_EQ(console.line_counter, 3);
}

TEST(WriteTextTimes, RepeatsAndIgnores0OrLess) {
    start_fresh(INFO_CONSOLE);
    write_text_times("ab", 0);
    write_text_times("ab", -1);
    write_text_times("ab", 3);
    EXPECT_EQ(fake.out(), "ababab");
}
