// Command-tail scanning: the tail copy and each cursor primitive.
#include "frame/scan.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/far_text.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/row_name.h"

namespace {
// Runs `scan` on `text` and gives the cursor's offset afterwards.
template <typename F>
size_t offset_after(const std::string& text, F scan, int* result) {
    // The scan gets the address of this copy and moves it, so the distance from the start of the
    // text is what the scan consumed.
    const char* cursor = text.c_str();
    *result = scan(&cursor);
    return static_cast<size_t>(cursor - text.c_str());
}

struct cursor_case {
    const char* name;
    const char* text;
    // 1 when text is left under the cursor, 0 when the scan ended at the NUL.
    int result;
    size_t offset;
};
void PrintTo(const cursor_case& c, std::ostream* os) { *os << testing::PrintToString(c.text); }
}  // namespace

TEST(CopyCommandTail, EndsTheTailAtItsFirstCr) {
    fake_reset();
    // 11 bytes of tail and 116 of filler. The first CR, at index 4, ends the tail; the second CR
    // and the filler must not show up in the copy.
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
    // The area holds more than the buffer takes and has its CR only behind that point. The copy
    // must stop after COMMAND_TAIL_SIZE characters and put the NUL there itself, so nothing of
    // BEYOND gets in.
    fake.command_tail_area = std::string(COMMAND_TAIL_SIZE, 'A') + "BEYOND\r";
    copy_command_tail();
    EXPECT_EQ(std::string(command_tail), std::string(COMMAND_TAIL_SIZE, 'A'));
}

namespace {
class SkipBlanks : public testing::TestWithParam<cursor_case> {};

TEST_P(SkipBlanks, StepsOverBlanksOnly) {
    int result;
    // The primitives are templates over the cursor type. The type has to be spelled out here,
    // because a bare template name would not let the compiler deduce F.
    EXPECT_EQ(offset_after(GetParam().text, skip_blanks<const char*>, &result), GetParam().offset);
    EXPECT_EQ(result, GetParam().result);
}

// Only the space character is stepped over; a tab stops the scan at once. A text that starts
// without blanks still gives 1, because the result tells whether text is left and not whether the
// cursor moved.
INSTANTIATE_TEST_SUITE_P(Table, SkipBlanks, testing::Values(
    cursor_case{"blanks_to_the_end", "   ", 0, 3},
    cursor_case{"blanks_then_text", "  x", 1, 2},
    cursor_case{"tab_is_no_blank", "\tx", 1, 0},
    cursor_case{"empty", "", 0, 0},
    cursor_case{"text_first", "x ", 1, 0}), row_name());

class SkipSwitchPrefix : public testing::TestWithParam<cursor_case> {};

TEST_P(SkipSwitchPrefix, StepsOverOnePrefixAndItsBlanks) {
    int result;
    EXPECT_EQ(offset_after(GetParam().text, skip_switch_prefix<const char*>, &result), GetParam().offset);
    EXPECT_EQ(result, GetParam().result);
}

// "/ 5" takes the slash and the blank and stops at offset 2. "--5" loses one minus only, so the
// second is left under the cursor. The result does not tell whether a prefix was found: "5" gives
// 1 with offset 0, just as "-5" gives 1 with offset 1. A lone "-" gives 0, since nothing follows
// it.
INSTANTIATE_TEST_SUITE_P(Table, SkipSwitchPrefix, testing::Values(
    cursor_case{"slash_and_blank", "/ 5", 1, 2},
    cursor_case{"minus", "-5", 1, 1},
    cursor_case{"lone_minus", "-", 0, 1},
    cursor_case{"slash_and_blanks_to_the_end", "/  ", 0, 3},
    cursor_case{"only_one_of_two_minus", "--5", 1, 1},
    cursor_case{"no_prefix", "5", 1, 0},
    cursor_case{"backslash_is_no_prefix", "\\5", 1, 0}), row_name());

// numbers_test.cpp has a hex_case with other fields; the unnamed namespaces keep the two types
// apart in one program.
struct hex_case {
    const char* name;
    const char* text;
    int result;
    // Looked at only in rows whose result is 1; after a failure the test expects its own marker
    // value instead.
    uint16_t value;
    // What must still stand under the cursor: the text behind the number, or after a failure the
    // whole text with its leading blanks.
    const char* rest;
};
void PrintTo(const hex_case& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ReadHexNumber : public testing::TestWithParam<hex_case> {};

TEST_P(ReadHexNumber, Takes16BitValuesWithOptionalH) {
    const hex_case& c = GetParam();
    const char* cursor = c.text;
    // A marker, so that a failed read which still stores something is noticed.
    uint16_t value = 0xBEEF;
    EXPECT_EQ(read_hex_number(&cursor, &value), c.result);
    EXPECT_STREQ(cursor, c.rest);
    EXPECT_EQ(value, c.result ? c.value : 0xBEEF);
}

// The limit is on the value, not on the digits: "0000FFFF" passes with eight, while "10000" fails
// with five because 0x10000 needs 17 bits. An 'h' belongs to the number only when it follows
// directly. In "12 h" the blank behind the number is skipped and the 'h' stays for the caller; in
// "12HH" one is taken and one left.
INSTANTIATE_TEST_SUITE_P(Table, ReadHexNumber, testing::Values(
    hex_case{"ffff", "FFFF", 1, 0xFFFF, ""},
    hex_case{"five_digits_beyond_16_bits", "10000", 0, 0, "10000"},
    hex_case{"leading_zero_and_h", "0FFFFh", 1, 0xFFFF, ""},
    hex_case{"h_alone", "h", 0, 0, "h"},
    hex_case{"h_after_a_blank", "12 h", 1, 0x12, "h"},
    hex_case{"eight_digits_with_leading_zeros", "0000FFFF", 1, 0xFFFF, ""},
    hex_case{"eight_digits_beyond_16_bits", "0001FFFF", 0, 0, "0001FFFF"},
    hex_case{"blanks_around_mixed_case", "  1a2B  rest", 1, 0x1A2B, "rest"},
    hex_case{"h_then_text", "12hx", 1, 0x12, "x"},
    hex_case{"one_h_taken_of_two", "12HH", 1, 0x12, "H"},
    hex_case{"colon_ends_the_number", "1:2", 1, 0x1, ":2"},
    hex_case{"empty", "", 0, 0, ""},
    hex_case{"blanks_only", "   ", 0, 0, "   "},
    hex_case{"no_hex_digit_first", "g1", 0, 0, "g1"},
    hex_case{"zero", "0", 1, 0, ""}), row_name());

struct address_case {
    const char* name;
    const char* text;
    int result;
    // Segment and offset are compared only on success, so the failing rows carry plain zeros here.
    uint16_t segment;
    uint16_t offset;
};
void PrintTo(const address_case& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ReadCallbackAddress : public testing::TestWithParam<address_case> {};

TEST_P(ReadCallbackAddress, TakesTheWholeRestOfTheText) {
    const address_case& c = GetParam();
    const char* cursor = c.text;
    uint16_t segment = 0xBEEF;
    uint16_t offset = 0xBEEF;
    EXPECT_EQ(read_callback_address(&cursor, &segment, &offset), c.result);
    if (c.result) {
        EXPECT_EQ(segment, c.segment);
        EXPECT_EQ(offset, c.offset);
        // Success means that everything was used up, trailing blanks included, so the cursor
        // stands on the NUL.
        EXPECT_EQ(*cursor, '\0');
    } else {
        // Neither output may be touched on failure, even when the segment itself was good: in
        // "1234:10000" only the offset is too large, yet segment must still hold its marker.
        EXPECT_EQ(segment, 0xBEEF);
        EXPECT_EQ(offset, 0xBEEF);
        // Compares pointers, not texts: the cursor must be back at the very start, so the caller
        // can try another reading of the same text.
        EXPECT_EQ(cursor, c.text);
    }
}

// Both halves follow the rules of read_hex_number, so "0AF0h : 0100h" may have an 'h' and blanks
// around the colon. "1234:5678 0" has two good numbers and still fails, because something is left
// behind them.
INSTANTIATE_TEST_SUITE_P(Table, ReadCallbackAddress, testing::Values(
    address_case{"four_digits_each", "12AB:34CD", 1, 0x12AB, 0x34CD},
    address_case{"with_h_and_blanks_around_the_colon", "0AF0h : 0100h", 1, 0x0AF0, 0x0100},
    address_case{"lower_case_and_one_digit", "b800:0", 1, 0xB800, 0x0000},
    address_case{"blanks_around", "  1234:5678  ", 1, 0x1234, 0x5678},
    address_case{"no_offset", "12AB:", 0, 0, 0},
    address_case{"blanks_for_an_offset", "12AB:  ", 0, 0, 0},
    address_case{"no_segment", ":1234", 0, 0, 0},
    address_case{"no_colon", "12AB 34CD", 0, 0, 0},
    address_case{"something_behind_it", "1234:5678 0", 0, 0, 0},
    address_case{"segment_beyond_16_bits", "10000:0", 0, 0, 0},
    address_case{"offset_beyond_16_bits", "1234:10000", 0, 0, 0},
    address_case{"two_colons", "1234::5678", 0, 0, 0},
    address_case{"segment_alone", "1234", 0, 0, 0}), row_name());

// Pairs of keyword and answer letter, each ended by a NUL. The NUL that the compiler adds to the
// literal forms an empty keyword, which marks the end of the table. Order matters, because the
// first match wins: NewTbl stands before New, and Help before H, or the longer word would never be
// reached.
constexpr char KEYWORDS[] = "Help\0?\0H\0?\0NewTbl\0N\0New\0N\0aliases\0A\0";

struct keyword_case {
    const char* name;
    const char* text;
    // 0 means that no keyword matched, and the cursor must then not have moved.
    char letter;
    const char* rest;
};
void PrintTo(const keyword_case& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class LookupKeyword : public testing::TestWithParam<keyword_case> {};

TEST_P(LookupKeyword, FirstPrefixMatchInTableOrderIgnoringCase) {
    const char* cursor = GetParam().text;
    EXPECT_EQ(lookup_keyword(&cursor, KEYWORDS), GetParam().letter);
    EXPECT_STREQ(cursor, GetParam().rest);
}

// "newt" fails on NewTbl at the end of the text, matches New and leaves "t". "He" falls through
// Help to H and leaves "e". "Nx" finds nothing, since N is in the table only as an answer letter
// and not as a keyword. A match needs no word end behind it, so "ALIASES2" leaves "2" for the
// caller to read.
INSTANTIATE_TEST_SUITE_P(Table, LookupKeyword, testing::Values(
    keyword_case{"lower_case", "help", '?', ""},
    keyword_case{"upper_case", "HELP", '?', ""},
    keyword_case{"short_form_then_text", "hx", '?', "x"},
    keyword_case{"no_keyword_n_alone", "Nx", 0, "Nx"},
    keyword_case{"longer_keyword_first", "NewTblX", 'N', "X"},
    keyword_case{"shorter_keyword_when_the_longer_fails", "newt", 'N', "t"},
    keyword_case{"short_form_of_a_longer_word", "He", '?', "e"},
    keyword_case{"empty", "", 0, ""},
    keyword_case{"last_keyword_then_digit", "ALIASES2", 'A', "2"},
    keyword_case{"keyword_cut_short", "alias", 0, "alias"},
    keyword_case{"blank_first", " help", 0, " help"}), row_name());
}  // namespace

TEST(LookupKeyword, EmptyTableFindsNothing) {
    static const char table[] = "";
    const char* text = "help";
    const char* cursor = text;
    EXPECT_EQ(lookup_keyword(&cursor, table), 0);
    EXPECT_EQ(cursor, text);
}

namespace {
struct decimal_case {
    const char* name;
    const char* text;
    // Both bounds are part of the range: 15 passes in 0 to 15, and 0 fails in 1 to 9.
    uint16_t low;
    uint16_t high;
    int result;
    uint16_t value;
    const char* rest;
};
void PrintTo(const decimal_case& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ReadDecimalInRange : public testing::TestWithParam<decimal_case> {};

TEST_P(ReadDecimalInRange, TakesTheValueInFullAndNeverWraps) {
    const decimal_case& c = GetParam();
    const char* cursor = c.text;
    // The marker lies outside the small ranges of the table and must survive a refused number.
    uint16_t value = 0xBEEF;
    EXPECT_EQ(read_decimal_in_range(&cursor, c.low, c.high, &value), c.result);
    EXPECT_STREQ(cursor, c.rest);
    EXPECT_EQ(value, c.result ? c.value : 0xBEEF);
}

// In 16-bit arithmetic 65536 would wrap to 0 and 65537 to 1, both inside 0 to 15, so the range
// check has to see the full value. Leading zeros do not count against the length: thirty digits
// ending in 5 give 5. Unlike read_hex_number, this reader skips no blanks, so " 1" is refused. A
// refused number stays under the cursor whole.
INSTANTIATE_TEST_SUITE_P(Table, ReadDecimalInRange, testing::Values(
    decimal_case{"highest_allowed", "15", 0, 15, 1, 15, ""},
    decimal_case{"one_above", "16", 0, 15, 0, 0, "16"},
    decimal_case{"leading_zeros", "007", 0, 15, 1, 7, ""},
    decimal_case{"wraps_to_0_at_16_bits", "65536", 0, 15, 0, 0, "65536"},
    decimal_case{"wraps_to_1_at_16_bits", "65537", 0, 15, 0, 0, "65537"},
    decimal_case{"wraps_into_a_range_from_1", "65537", 1, 9, 0, 0, "65537"},
    decimal_case{"one_above_16_bits", "65536", 0, 65535, 0, 0, "65536"},
    decimal_case{"highest_16_bit_value", "65535", 0, 65535, 1, 65535, ""},
    decimal_case{"thirty_digits_with_leading_zeros", "000000000000000000000000000005", 1, 9, 1, 5, ""},
    decimal_case{"twenty_nine_nines", "99999999999999999999999999999", 0, 65535, 0, 0, "99999999999999999999999999999"},
    decimal_case{"letter_ends_the_number", "12N", 0, 15, 1, 12, "N"},
    decimal_case{"colon_ends_the_number", "9:", 1, 9, 1, 9, ":"},
    decimal_case{"below_the_lowest", "0", 1, 9, 0, 0, "0"},
    decimal_case{"above_a_one_digit_range", "10", 1, 9, 0, 0, "10"},
    decimal_case{"no_digit_first", "x1", 0, 15, 0, 0, "x1"},
    decimal_case{"blank_first", " 1", 0, 15, 0, 0, " 1"},
    decimal_case{"empty", "", 0, 15, 0, 0, ""}), row_name());
}  // namespace

// The option texts of both programs are scanned through far_text cursors (the environment value
// stands in its own block): every primitive must give what it gives on a near cursor.
namespace {
struct far_case {
    const char* name;
    const char* text;
};
void PrintTo(const far_case& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class FarTextCursor : public testing::TestWithParam<far_case> {};

// The near cursor serves as the reference. What is correct for it is settled by the tables above;
// here only agreement counts, in result, stored values and distance moved.
TEST_P(FarTextCursor, EveryPrimitiveGivesWhatItGivesOnANearCursor) {
    static const char table[] = "Help\0?\0H\0?\0NewTbl\0N\0New\0N\0";
    const char* const text = GetParam().text;
    fake_reset();
    // Kept unmoved, so that both cursors can be put back to the start before each primitive.
    const far_text start = near_far_text(text);
    // Cast to an unsigned 16-bit value to compare it with the distance between two far cursors.
    auto near_offset = [&](const char* cursor) { return static_cast<uint16_t>(cursor - text); };
    const char* near = text;
    far_text far = start;
    EXPECT_EQ(skip_blanks(&far), skip_blanks(&near));
    EXPECT_EQ(far - start, near_offset(near));
    near = text;
    far = start;
    EXPECT_EQ(skip_switch_prefix(&far), skip_switch_prefix(&near));
    EXPECT_EQ(far - start, near_offset(near));
    // These are not cleared between the primitives. A failed read leaves the values of an earlier
    // one in place, and since both sides went through the same calls they must still be equal.
    uint16_t near_value = 0, far_value = 0, near_second = 0, far_second = 0;
    near = text;
    far = start;
    EXPECT_EQ(read_hex_number(&far, &far_value), read_hex_number(&near, &near_value));
    EXPECT_EQ(far_value, near_value);
    EXPECT_EQ(far - start, near_offset(near));
    near = text;
    far = start;
    EXPECT_EQ(read_callback_address(&far, &far_value, &far_second), read_callback_address(&near, &near_value, &near_second));
    EXPECT_EQ(far_value, near_value);
    EXPECT_EQ(far_second, near_second);
    EXPECT_EQ(far - start, near_offset(near));
    near = text;
    far = start;
    EXPECT_EQ(lookup_keyword(&far, table), lookup_keyword(&near, table));
    EXPECT_EQ(far - start, near_offset(near));
    near = text;
    far = start;
    // With the fixed range 0 to 15, "007" and "12N" are accepted and "65537" is refused, so the
    // rows below cover both outcomes.
    EXPECT_EQ(read_decimal_in_range(&far, 0, 15, &far_value), read_decimal_in_range(&near, 0, 15, &near_value));
    EXPECT_EQ(far_value, near_value);
    EXPECT_EQ(far - start, near_offset(near));
}

// Each text goes through all six primitives, so a row named after one of them also checks how the
// other five treat it. A new row needs no expected values, because the near cursor supplies them.
INSTANTIATE_TEST_SUITE_P(Table, FarTextCursor, testing::Values(
    far_case{"empty", ""},
    far_case{"blanks_only", "   "},
    far_case{"blanks_before_a_letter", "  x"},
    far_case{"slash_blank_digit", "/ 5"},
    far_case{"dash_alone", "-"},
    far_case{"two_dashes_and_a_digit", "--5"},
    far_case{"hex_word_with_h", "0FFFFh"},
    far_case{"hex_then_blank_and_h", "12 h"},
    far_case{"hex_past_16_bits", "0001FFFF"},
    far_case{"callback_address", "12AB:34CD"},
    far_case{"callback_address_with_blanks_and_h", "0AF0h : 0100h "},
    far_case{"callback_address_without_offset", "12AB:"},
    far_case{"callback_address_and_more", "1234:5678 0"},
    far_case{"keyword_run_on", "helpx"},
    far_case{"longest_keyword_run_on", "NewTblX"},
    far_case{"short_keyword_run_on", "Nx"},
    far_case{"decimal_with_leading_zeros", "007"},
    far_case{"decimal_past_16_bits", "65537"},
    far_case{"decimal_then_letter", "12N"},
    far_case{"thirty_digits", "000000000000000000000000000005"}), row_name());
}  // namespace
