// The decimal and hexadecimal percentage readers.
#include <gtest/gtest.h>

#include "dyemeter/decoders.h"

namespace {

struct percent_case {
    const char* text;
    int16_t value;
};

class ReadDecimalPercent : public testing::TestWithParam<percent_case> {};
TEST_P(ReadDecimalPercent, ThreeDigitsUpToHundred) {
    EXPECT_EQ(read_decimal_percent(GetParam().text), GetParam().value) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Table, ReadDecimalPercent, testing::Values(
    percent_case{"000", 0}, percent_case{"050", 50}, percent_case{"100", 100}, percent_case{"101", -1},
    percent_case{"80,", -1}, percent_case{"0a0", -1}, percent_case{"9", -1}, percent_case{"", -1},
    percent_case{"0459", 45}));

class ReadHexPercent : public testing::TestWithParam<percent_case> {};
TEST_P(ReadHexPercent, TwoHexDigitsUpToSixtyFour) {
    EXPECT_EQ(read_hex_percent(GetParam().text), GetParam().value) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Table, ReadHexPercent, testing::Values(
    percent_case{"64", 100}, percent_case{"65", -1}, percent_case{"0A", 10}, percent_case{"0a", 10},
    percent_case{"00", 0}, percent_case{"g0", -1}, percent_case{"3", -1}, percent_case{"3;", -1},
    percent_case{"", -1}));

}  // namespace
