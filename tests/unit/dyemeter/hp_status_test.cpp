// The HP decoders: VSTATUS items and the S: field's ink-block search.
#include <gtest/gtest.h>

#include <cstdio>

#include "dyemeter/decoders.h"
#include "tests/unit/dyemeter/support.h"
#include "tests/unit/row_name.h"

namespace {

// Runs the two HP status decoders over tables of Device IDs and compares their result and the
// printed gauges. A row passes through check, which calls decoded to capture the output, load the
// text and run the decoder it was handed as a function pointer. A result of 0 must go with the
// sentence below and no gauge; a result of 1 must go with gauge lines, where a single unreadable
// level is shown as illegal. The last tests cover the buffer behind the text and the layout of the
// undecoded report.
const char UNDECODED[] = "The Status String could not be decoded correctly.";

// The start of a gauge line: label, blank, percentage right-aligned in three columns, "%".
std::string ink(const std::string& label, int percent) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d%%", percent);
    return label + " " + number;
}
std::string illegal(const std::string& label) { return label + "       Illegal %"; }

struct decode_case {
    const char* name;
    const char* device_id;
    int result;
    std::vector<std::string> shown;  // label and percentage as the gauge lines begin
};
void PrintTo(const decode_case& c, std::ostream* os) { *os << "Device ID " << testing::PrintToString(c.device_id); }

std::string decoded(const char* device_id, int16_t (*decoder)(int16_t), int* result) {
    start_redirected();
    load_device_id(device_id);
    *result = decoder(0);
    return flushed_out();
}

void check(const decode_case& c, int16_t (*decoder)(int16_t)) {
    int result;
    std::string out = decoded(c.device_id, decoder, &result);
    EXPECT_EQ(result, c.result) << c.device_id;
    // The sentence must appear exactly when the result is 0, so both directions are tested at
    // once.
    EXPECT_EQ(out.find(UNDECODED) != std::string::npos, c.result == 0) << out;
    size_t from = 0;
    for (const auto& line : c.shown) {
        size_t at = out.find(line, from);
        EXPECT_NE(at, std::string::npos) << c.device_id << " lacks " << line << " in\n" << out;
        // Moving past each hit enforces the order and makes two equal lines need two separate
        // hits. After a miss the position stays, so the remaining lines are still checked.
        from = at == std::string::npos ? from : at + 1;
    }
    // An undecoded field shows no scale and no gauge.
    if (!c.result) EXPECT_EQ(out.find("0   10   20"), std::string::npos) << out;
}

class DecodeHpVstatus : public testing::TestWithParam<decode_case> {};
TEST_P(DecodeHpVstatus, ItemsCountOnlyInsideTheField) { check(GetParam(), decode_hp_vstatus); }
// An item needs three decimal digits up to 100, so KP80 and KP101 are illegal. A missing CP only
// makes that one gauge illegal, but without a KP inside the field nothing is decoded. Items after
// the field's ";" do not count.
INSTANTIATE_TEST_SUITE_P(Table, DecodeHpVstatus, testing::Values(
    decode_case{"black_and_tri_colour", "CMD:PCL;VSTATUS:$0,KP045,CP070;", 1, {ink("Black:    ", 45), ink("Tri-Color:", 70)}},
    decode_case{"tri_colour_missing", "VSTATUS:$0,KP100;", 1, {ink("Black:    ", 100), illegal("Tri-Color:")}},
    decode_case{"both_levels_illegal", "VSTATUS:$0,KP101,CP0a0;", 1, {illegal("Black:    "), illegal("Tri-Color:")}},
    decode_case{"two_digit_black_is_illegal", "VSTATUS:,KP80,,CP000;", 1, {illegal("Black:    "), ink("Tri-Color:", 0)}},
    decode_case{"tri_colour_in_a_later_field", "VSTATUS:,KP050;X:,CP020;", 1, {ink("Black:    ", 50), illegal("Tri-Color:")}},
    decode_case{"black_only_in_a_later_field", "VSTATUS:$0,CP070;X:,KP050;", 0, {}},
    decode_case{"item_cut_short", "VSTATUS:,KP0", 1, {illegal("Black:    "), illegal("Tri-Color:")}}), row_name());

TEST(DecodeHpVstatus, TheDeviceIdTextIsLeftUnchanged) {
    int result;
    decoded("MFG:A;VSTATUS:$0,KP045;", decode_hp_vstatus, &result);
    // The decoder works on the shared buffer, so any cut it made in the field would show up here.
    EXPECT_STREQ(device_id_text(), ";MFG:A;VSTATUS:$0,KP045;");
}

class DecodeHpStatusField : public testing::TestWithParam<decode_case> {};
TEST_P(DecodeHpStatusField, InkBlockEndsTheFieldAfterTenValueCharacters) { check(GetParam(), decode_hp_status_field); }
// A block is a count digit and that many eight-character records, and must be followed by ";". In
// "24100003cc2000014;" the count is 2, and the records 4100003c and c2000014 end in the levels 3c
// (60) and 14 (20). When a candidate digit does not fit, the search goes on with the next
// character. It starts ten characters into the value by position alone, so a short value lets it
// run into the next field.
INSTANTIATE_TEST_SUITE_P(Table, DecodeHpStatusField, testing::Values(
    decode_case{"block_at_position_ten", "S:012345678924100003cc2000014;", 1, {ink("Black:        ", 60), ink("Tri-Color:    ", 20)}},
    decode_case{"failed_digit_searched_again", "S:01234567893x24100003cc2000014;", 1, {ink("Black:        ", 60), ink("Tri-Color:    ", 20)}},
    decode_case{"count_digit_tried_twice", "S:0123456789224100003cc2000014;", 1, {ink("Black:        ", 60), ink("Tri-Color:    ", 20)}},
    decode_case{"block_inside_first_ten", "S:24100003cc2000014;", 0, {}},
    decode_case{"count_one_is_no_block", "S:012345678914100003c;", 0, {}},
    decode_case{"count_seven_is_no_block", "S:012345678974100003c;", 0, {}},
    decode_case{"block_must_end_the_field", "S:0123456789241000030c20000140;", 0, {}},
    decode_case{"level_not_hex_is_illegal", "S:012345678924100003gc2000014", 1, {illegal("Black:        "), ink("Tri-Color:    ", 20)}},
    decode_case{"record_cut_short", "S:012345678924100003c", 0, {}},
    decode_case{"value_shorter_than_ten", "S:012;", 0, {}},
    decode_case{"value_of_one_character", "S:0", 0, {}},
    decode_case{"search_runs_into_next_field", "S:0123;MFG:ACME24100006440000000;", 1, {ink("Black:        ", 100), ink("Empty:        ", 0)}},
    decode_case{"grey_blue_and_unknown_types", "S:012345678934A000064cB000000CD000001;", 1,
                {ink("Grey Photo:   ", 100), ink("Blue Photo:   ", 0), ink("Unknown:      ", 1)}},
    decode_case{"quad_colour_and_non_hex_type", "S:01234567893cc00000a4c00000A8g000000;", 1,
                {ink("Quad-Color:   ", 10), ink("Quad-Color:   ", 10), ink("Empty:        ", 0)}}), row_name());

TEST(DecodeHpStatusField, ASearchStartingBehindTheTextReadsNothingThere) {
    // The value is shorter than ten characters and the field ends the text; behind the zero the
    // buffer holds what looks like a block, which must not be found.
    int result;
    start_redirected();
    load_device_id("S:01");
    // The framed ";S:01;" takes bytes 1 to 6 and its zero byte 7, so this copy lies wholly behind
    // the text. It has to come after load_device_id, which sets up that text.
    std::memcpy(device_id_buffer + 12, "24100003cc2000014;", 18);
    result = decode_hp_status_field(0);
    EXPECT_EQ(result, 0);
    EXPECT_NE(flushed_out().find(UNDECODED), std::string::npos);
}

TEST(ReportUndecodedStatus, NameSingleRulesFieldAndTheSentence) {
    start_redirected();
    load_device_id("MFG:ACME;S:0;VSTATUS:1;");
    // Port index 1 is shown as LPT2. The pointer skips the maker field to stand on "S:0;", and
    // just that field is printed although VSTATUS follows it.
    report_undecoded_status(1, device_id_text() + std::strlen(";MFG:ACME;"));
    std::string rule(75, '\xC4');
    EXPECT_EQ(flushed_out(), "\r\n\r\nLPT2:  ACME\r\n" + rule + "\r\nS:0;\r\n" + rule + "\r\n\r\n" + UNDECODED + "\r\n");
}

}  // namespace
