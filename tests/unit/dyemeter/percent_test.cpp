// The decimal and hexadecimal percentage readers.
#include <gtest/gtest.h>

#include "dyemeter/decoders.h"
#include "tests/unit/row_name.h"

namespace {

// A value of -1 marks a text that the reader must refuse.
struct percent_case {
    const char* name;
    const char* text;
    int16_t value;
};
// GoogleTest finds this overload by argument lookup and shows the quoted text when a row fails,
// instead of the raw bytes of the struct.
void PrintTo(const percent_case& c, std::ostream* os) { *os << "text " << testing::PrintToString(c.text); }

class ReadDecimalPercent : public testing::TestWithParam<percent_case> {};
// Exactly three characters decide: "0459" gives 45 because the 9 is never reached, while "9" is
// too short and gives -1.
TEST_P(ReadDecimalPercent, ThreeDigitsUpToHundred) {
    EXPECT_EQ(read_decimal_percent(GetParam().text), GetParam().value) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Table, ReadDecimalPercent, testing::Values(
    percent_case{"zero", "000", 0},
    percent_case{"fifty", "050", 50},
    percent_case{"hundred", "100", 100},
    percent_case{"above_hundred", "101", -1},
    percent_case{"comma_in_the_digits", "80,", -1},
    percent_case{"letter_in_the_digits", "0a0", -1},
    percent_case{"one_digit", "9", -1},
    percent_case{"empty", "", -1},
    percent_case{"fourth_digit_unread", "0459", 45}), row_name());

class ReadHexPercent : public testing::TestWithParam<percent_case> {};
// The value is 16 times the first digit plus the second: "64" gives 6 * 16 + 4 = 100, the highest
// one accepted, and "65" gives 101 and so -1.
TEST_P(ReadHexPercent, TwoHexDigitsUpToSixtyFour) {
    EXPECT_EQ(read_hex_percent(GetParam().text), GetParam().value) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Table, ReadHexPercent, testing::Values(
    percent_case{"hex_64_is_hundred", "64", 100},
    percent_case{"hex_65_is_above", "65", -1},
    percent_case{"upper_case_digit", "0A", 10},
    percent_case{"lower_case_digit", "0a", 10},
    percent_case{"zero_hex", "00", 0},
    percent_case{"not_hex", "g0", -1},
    percent_case{"one_hex_digit", "3", -1},
    percent_case{"semicolon_second", "3;", -1},
    percent_case{"empty_hex", "", -1}), row_name());

}  // namespace
