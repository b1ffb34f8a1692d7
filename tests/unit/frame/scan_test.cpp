// Command-tail scanning: the tail copy and each cursor primitive.
#include "frame/scan.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/far_text.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
// Runs `scan` on `text` and gives the cursor's offset afterwards.
template <typename F>
size_t offset_after(const std::string& text, F scan, int* result) {
    const char* cursor = text.c_str();
    *result = scan(&cursor);
    return static_cast<size_t>(cursor - text.c_str());
}

struct cursor_case {
    const char* text;
    int result;
    size_t offset;
};
}  // namespace

TEST(CopyCommandTail, EndsTheTailAtItsFirstCr) {
    fake_reset();
    fake.command_tail_area = std::string(" 0 N\r junk\r", 11) + std::string(116, 'Z');
    copy_command_tail();
    EXPECT_STREQ(command_tail, " 0 N");
}

TEST(CopyCommandTail, EmptyTailIsTheEmptyText) {
    fake_reset();
    copy_command_tail();
    EXPECT_STREQ(command_tail, "");
}

TEST(CopyCommandTail, TailWithoutCrEndsInsideTheBuffer) {
    fake_reset();
    fake.command_tail_area = std::string(COMMAND_TAIL_SIZE, 'A') + "BEYOND\r";
    copy_command_tail();
    EXPECT_EQ(std::string(command_tail), std::string(COMMAND_TAIL_SIZE, 'A'));
}

TEST(SkipBlanks, StepsOverBlanksOnly) {
    const cursor_case cases[] = {{"   ", 0, 3}, {"  x", 1, 2}, {"\tx", 1, 0}, {"", 0, 0}, {"x ", 1, 0}};
    for (const auto& c : cases) {
        int result;
        size_t offset = offset_after(c.text, skip_blanks<const char*>, &result);
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_EQ(offset, c.offset) << '"' << c.text << '"';
    }
}

TEST(SkipSwitchPrefix, StepsOverOnePrefixAndItsBlanks) {
    const cursor_case cases[] = {
        {"/ 5", 1, 2}, {"-5", 1, 1}, {"-", 0, 1}, {"/  ", 0, 3}, {"--5", 1, 1}, {"5", 1, 0}, {"\\5", 1, 0},
    };
    for (const auto& c : cases) {
        int result;
        size_t offset = offset_after(c.text, skip_switch_prefix<const char*>, &result);
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_EQ(offset, c.offset) << '"' << c.text << '"';
    }
}

TEST(ReadHexNumber, Takes16BitValuesWithOptionalH) {
    struct hex_case {
        const char* text;
        int result;
        uint16_t value;
        const char* rest;
    };
    const hex_case cases[] = {
        {"FFFF", 1, 0xFFFF, ""},
        {"10000", 0, 0, "10000"},
        {"0FFFFh", 1, 0xFFFF, ""},
        {"h", 0, 0, "h"},
        {"12 h", 1, 0x12, "h"},
        {"0000FFFF", 1, 0xFFFF, ""},
        {"0001FFFF", 0, 0, "0001FFFF"},
        {"  1a2B  rest", 1, 0x1A2B, "rest"},
        {"12hx", 1, 0x12, "x"},
        {"12HH", 1, 0x12, "H"},
        {"1:2", 1, 0x1, ":2"},
        {"", 0, 0, ""},
        {"   ", 0, 0, "   "},
        {"g1", 0, 0, "g1"},
        {"0", 1, 0, ""},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        uint16_t value = 0xBEEF;
        int result = read_hex_number(&cursor, &value);
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_STREQ(cursor, c.rest) << '"' << c.text << '"';
        EXPECT_EQ(value, c.result ? c.value : 0xBEEF) << '"' << c.text << '"';
    }
}

TEST(ReadCallbackAddress, TakesTheWholeRestOfTheText) {
    struct address_case {
        const char* text;
        int result;
        uint16_t segment;
        uint16_t offset;
    };
    const address_case cases[] = {
        {"12AB:34CD", 1, 0x12AB, 0x34CD},
        {"0AF0h : 0100h", 1, 0x0AF0, 0x0100},
        {"b800:0", 1, 0xB800, 0x0000},
        {"  1234:5678  ", 1, 0x1234, 0x5678},
        {"12AB:", 0, 0, 0},
        {"12AB:  ", 0, 0, 0},
        {":1234", 0, 0, 0},
        {"12AB 34CD", 0, 0, 0},
        {"1234:5678 0", 0, 0, 0},
        {"10000:0", 0, 0, 0},
        {"1234:10000", 0, 0, 0},
        {"1234::5678", 0, 0, 0},
        {"1234", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        uint16_t segment = 0xBEEF;
        uint16_t offset = 0xBEEF;
        int result = read_callback_address(&cursor, &segment, &offset);
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        if (c.result) {
            EXPECT_EQ(segment, c.segment) << '"' << c.text << '"';
            EXPECT_EQ(offset, c.offset) << '"' << c.text << '"';
            EXPECT_EQ(*cursor, '\0') << '"' << c.text << '"';
        } else {
            EXPECT_EQ(segment, 0xBEEF) << '"' << c.text << '"';
            EXPECT_EQ(offset, 0xBEEF) << '"' << c.text << '"';
            EXPECT_EQ(cursor, c.text) << '"' << c.text << '"';
        }
    }
}

TEST(LookupKeyword, FirstPrefixMatchInTableOrderIgnoringCase) {
    static const char table[] = "Help\0?\0H\0?\0NewTbl\0N\0New\0N\0aliases\0A\0";
    struct keyword_case {
        const char* text;
        char letter;
        const char* rest;
    };
    const keyword_case cases[] = {
        {"help", '?', ""},     {"HELP", '?', ""},      {"hx", '?', "x"},    {"Nx", 0, "Nx"},
        {"NewTblX", 'N', "X"}, {"newt", 'N', "t"},     {"He", '?', "e"},    {"", 0, ""},
        {"ALIASES2", 'A', "2"}, {"alias", 0, "alias"}, {" help", 0, " help"},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(lookup_keyword(&cursor, table), c.letter) << '"' << c.text << '"';
        EXPECT_STREQ(cursor, c.rest) << '"' << c.text << '"';
    }
}

TEST(LookupKeyword, EmptyTableFindsNothing) {
    static const char table[] = "";
    const char* text = "help";
    const char* cursor = text;
    EXPECT_EQ(lookup_keyword(&cursor, table), 0);
    EXPECT_EQ(cursor, text);
}

TEST(ReadDecimalInRange, TakesTheValueInFullAndNeverWraps) {
    struct decimal_case {
        const char* text;
        uint16_t low;
        uint16_t high;
        int result;
        uint16_t value;
        const char* rest;
    };
    const decimal_case cases[] = {
        {"15", 0, 15, 1, 15, ""},
        {"16", 0, 15, 0, 0, "16"},
        {"007", 0, 15, 1, 7, ""},
        {"65536", 0, 15, 0, 0, "65536"},
        {"65537", 0, 15, 0, 0, "65537"},
        {"65537", 1, 9, 0, 0, "65537"},
        {"65536", 0, 65535, 0, 0, "65536"},
        {"65535", 0, 65535, 1, 65535, ""},
        {"000000000000000000000000000005", 1, 9, 1, 5, ""},
        {"99999999999999999999999999999", 0, 65535, 0, 0, "99999999999999999999999999999"},
        {"12N", 0, 15, 1, 12, "N"},
        {"9:", 1, 9, 1, 9, ":"},
        {"0", 1, 9, 0, 0, "0"},
        {"10", 1, 9, 0, 0, "10"},
        {"x1", 0, 15, 0, 0, "x1"},
        {" 1", 0, 15, 0, 0, " 1"},
        {"", 0, 15, 0, 0, ""},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        uint16_t value = 0xBEEF;
        int result = read_decimal_in_range(&cursor, c.low, c.high, &value);
        EXPECT_EQ(result, c.result) << '"' << c.text << '"';
        EXPECT_STREQ(cursor, c.rest) << '"' << c.text << '"';
        EXPECT_EQ(value, c.result ? c.value : 0xBEEF) << '"' << c.text << '"';
    }
}

// The option texts of both programs are scanned through far_text cursors (the environment value
// stands in its own block): every primitive must give what it gives on a near cursor.
TEST(FarTextCursor, EveryPrimitiveGivesWhatItGivesOnANearCursor) {
    static const char table[] = "Help\0?\0H\0?\0NewTbl\0N\0New\0N\0";
    const char* const texts[] = {"",       "   ",        "  x",       "/ 5",         "-",          "--5",
                                 "0FFFFh", "12 h",       "0001FFFF",  "12AB:34CD",   "0AF0h : 0100h ",
                                 "12AB:",  "1234:5678 0", "helpx",   "NewTblX",     "Nx",
                                 "007",    "65537",      "12N",       "000000000000000000000000000005"};
    for (const char* text : texts) {
        fake_reset();
        const far_text start = near_far_text(text);
        auto near_offset = [&](const char* cursor) { return static_cast<uint16_t>(cursor - text); };
        const char* near = text;
        far_text far = start;
        EXPECT_EQ(skip_blanks(&far), skip_blanks(&near)) << '"' << text << '"';
        EXPECT_EQ(far - start, near_offset(near)) << '"' << text << '"';
        near = text;
        far = start;
        EXPECT_EQ(skip_switch_prefix(&far), skip_switch_prefix(&near)) << '"' << text << '"';
        EXPECT_EQ(far - start, near_offset(near)) << '"' << text << '"';
        uint16_t near_value = 0, far_value = 0, near_second = 0, far_second = 0;
        near = text;
        far = start;
        EXPECT_EQ(read_hex_number(&far, &far_value), read_hex_number(&near, &near_value)) << '"' << text << '"';
        EXPECT_EQ(far_value, near_value) << '"' << text << '"';
        EXPECT_EQ(far - start, near_offset(near)) << '"' << text << '"';
        near = text;
        far = start;
        EXPECT_EQ(read_callback_address(&far, &far_value, &far_second),
                  read_callback_address(&near, &near_value, &near_second)) << '"' << text << '"';
        EXPECT_EQ(far_value, near_value) << '"' << text << '"';
        EXPECT_EQ(far_second, near_second) << '"' << text << '"';
        EXPECT_EQ(far - start, near_offset(near)) << '"' << text << '"';
        near = text;
        far = start;
        EXPECT_EQ(lookup_keyword(&far, table), lookup_keyword(&near, table)) << '"' << text << '"';
        EXPECT_EQ(far - start, near_offset(near)) << '"' << text << '"';
        near = text;
        far = start;
        EXPECT_EQ(read_decimal_in_range(&far, 0, 15, &far_value), read_decimal_in_range(&near, 0, 15, &near_value))
            << '"' << text << '"';
        EXPECT_EQ(far_value, near_value) << '"' << text << '"';
        EXPECT_EQ(far - start, near_offset(near)) << '"' << text << '"';
    }
}
