// Numbers and repeated output: decimal fields, hex words, characters, line ends, texts.
#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"

namespace {
struct decimal_case {
    int16_t value;
    int16_t width;
    const char* expected;
};

const decimal_case DECIMAL_CASES[] = {
    {5, 3, "  5"},         {-7, 4, "  -7"},     {1234, 2, "1234"},    {-32768, 0, "-32768"},
    {-32768, 8, "  -32768"}, {32767, 6, " 32767"}, {0, 1, "0"},        {0, 0, "0"},
    {-1, -5, "-1"},        {100, 3, "100"},     {10, 5, "   10"},
};

struct hex_case {
    uint16_t value;
    uint16_t lead_blanks;
    char suffix;
    const char* expected;
};

const hex_case HEX_CASES[] = {
    {0x0012, 1, 'h', " 0012h"},
    {0xFFFF, 0, 0, "FFFF"},
    {0xABCD, 2, 'h', "  ABCDh"},
    {0x0000, 0, 'h', "0000h"},
    {0x0F0A, 0, ':', "0F0A:"},
};
}  // namespace

TEST(WriteDecimal, RightAlignsAndNeverCuts) {
    for (const auto& c : DECIMAL_CASES) {
        start_fresh(INFO_CONSOLE);
        write_decimal(c.value, c.width);
        EXPECT_EQ(fake.out(), c.expected) << c.value << " in " << c.width;
    }
}

TEST(WriteHexWord, FourUpperCaseDigitsBetweenBlanksAndSuffix) {
    for (const auto& c : HEX_CASES) {
        start_fresh(INFO_CONSOLE);
        write_hex_word(c.value, c.lead_blanks, c.suffix);
        EXPECT_EQ(fake.out(), c.expected) << std::hex << c.value;
    }
}

TEST(WriteChars, RepeatsAnyByteAndNothingFor0) {
    start_fresh(INFO_CONSOLE);
    write_chars(0xCD, 3);
    write_chars('x', 0);
    write_chars(' ', 2);
    EXPECT_EQ(fake.out(), "\xCD\xCD\xCD  ");
}

TEST(WriteNewlines, CountsLineEndsAndIgnores0OrLess) {
    start_fresh(INFO_CONSOLE);
    write_newlines(0);
    write_newlines(-2);
    EXPECT_EQ(fake.out(), "");
    write_newlines(3);
    EXPECT_EQ(fake.out(), "\r\n\r\n\r\n");
    EXPECT_EQ(console.line_counter, 3);
}

TEST(WriteTextTimes, RepeatsAndIgnores0OrLess) {
    start_fresh(INFO_CONSOLE);
    write_text_times("ab", 0);
    write_text_times("ab", -1);
    write_text_times("ab", 3);
    EXPECT_EQ(fake.out(), "ababab");
}
