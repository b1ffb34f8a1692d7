// The Epson exchange: exact byte sequences, the request forms, the reset dialogue, the answer.
#include <gtest/gtest.h>

#include "dyemeter/decoders.h"
#include "tests/unit/dyemeter/support.h"
#include "tests/unit/row_name.h"

namespace {

// Drives the Epson ink request from single sends up to the full dialogue with question, reset and
// countdown. A test starts the output capture, takes port 0 from epson_port, scripts its replies
// and the waiting keys, and then calls send_ink_quantity_request or query_epson_inks. Afterwards
// it compares the recorded writes and reads, the simulated clock, standard error and the report.
// The byte sequences below are the expected writes, and the explicit counts are needed because a
// plain C string would end at the first embedded zero.
const std::string EXIT_PACKET_MODE("\x01@\0\0\0\x1B\x01@EJL 1284.4\n@EJL     \n\x1B@", 31);
const std::string REMOTE_MODE("\x1B@\x1B(R\x08\0\0REMOTE1", 15);
const std::string CLOSING("\x1B\0\0\0\x1B\0\x1B\0\x1B\0\x1B@", 12);
const std::string INK_QUANTITY = REMOTE_MODE + std::string("IQ\x01\0\x01", 5) + CLOSING;
const std::string STATUS = REMOTE_MODE + std::string("ST\x02\0\0\x01", 6) + CLOSING;
const std::string RESET = REMOTE_MODE + std::string("RS\x01\0\x01", 5) + CLOSING;
const char NO_ANSWER[] = "This printer did not respond to an Epson Ink Quantity Request.";

// Builds the start of a gauge line with the number right-aligned in three columns, so 60 becomes "
// 60%" behind the label and a blank.
std::string ink(const std::string& label, int percent) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d%%", percent);
    return label + " " + number;
}

// Returns a reference into the global fake_xps record, so a test can script replies before the
// call and read the writes and counters after it.
fake_xps_port& epson_port() {
    load_device_id("MFG:EPSON;CMD:ESCPL2;CLS:PRINTER;");
    return fake_xps.ports[0];
}

TEST(SendInkQuantityRequest, FormsSendTheSequencesExactlyWithOneReadEach) {
    start_redirected();
    auto& port = epson_port();
    // With no replies scripted, each form reads 0 bytes and returns 0. Form 0 alone sends the exit
    // packet first, hence five writes for four forms; forms 1 and 3 send STATUS instead of
    // INK_QUANTITY.
    for (int16_t form = 0; form < 4; ++form) EXPECT_EQ(send_ink_quantity_request(0, form), 0);
    std::vector<std::string> expected = {EXIT_PACKET_MODE, INK_QUANTITY, STATUS, INK_QUANTITY, STATUS};
    EXPECT_EQ(port.writes, expected);
    EXPECT_EQ(port.reads, 4);
    EXPECT_EQ(fake_xps.calls.back(), "read 0 511");
    // Each form lets 20 ms pass on the simulated clock, 80 ms for the four.
    EXPECT_EQ(fake.clock_ms, 4u * 20);
    // 15 bytes of remote mode, 5 of command and 12 of closing make 32; the STATUS command is one
    // byte longer.
    EXPECT_EQ(INK_QUANTITY.size(), 32u);
    EXPECT_EQ(STATUS.size(), 33u);
}

TEST(SendInkQuantityRequest, AFailedExitPacketWriteEndsTheAttemptBeforeTheRequest) {
    start_redirected();
    auto& port = epson_port();
    port.failing_writes = 1;
    // A good reply is waiting, so the result 0 and the read count 0 show that the attempt ended
    // before reading.
    port.replies = {"@BDC ST2\x01IQ:40;"};
    EXPECT_EQ(send_ink_quantity_request(0, 0), 0);
    // The port record keeps failed writes too, so this one entry is the exit packet.
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.reads, 0);
}

TEST(SendInkQuantityRequest, AZeroByteAheadOfIqFailsTheAttempt) {
    start_redirected();
    auto& port = epson_port();
    // The zero follows the five characters "ST:01", and the valid IQ item lies behind it, out of
    // reach of a text search.
    port.replies = {std::string("ST:01\0IQ:40;", 12)};
    EXPECT_EQ(send_ink_quantity_request(0, 2), 0);
}

TEST(QueryEpsonInks, TheFirstFormAnswersWithoutAQuestion) {
    start_redirected();
    auto& port = epson_port();
    // Each pair of hex digits is one level in percent: 3C is 60, 32 is 50, 28 is 40 and 1E is 30.
    port.replies = {"@BDC ST2\r\nIQ:3C32281E;"};
    EXPECT_EQ(query_epson_inks(0), 1);
    std::string out = flushed_out();
    EXPECT_NE(out.find("IQ:3C32281E;\r\n"), std::string::npos);
    size_t at = 0;
    for (auto line : {ink("Black:        ", 60), ink("Cyan:         ", 50), ink("Magenta:      ", 40),
                      ink("Yellow:       ", 30)}) {
        // Searching on from the previous hit makes the order of the inks part of the test.
        at = out.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(fake.err(), "");
    EXPECT_EQ(port.writes.size(), 2u);
}

TEST(QueryEpsonInks, NinePairsNameSevenInksThenTwoUnknown) {
    start_redirected();
    // The empty first reply fails form 0, so the answer arrives with form 1 after two reads.
    epson_port().replies = {"", "IQ:000102030405060708;"};
    EXPECT_EQ(query_epson_inks(0), 1);
    std::string out = flushed_out();
    size_t at = 0;
    for (auto line : {ink("Black:        ", 0), ink("Cyan:         ", 1), ink("Magenta:      ", 2),
                      ink("Yellow:       ", 3), ink("Photo Cyan:   ", 4), ink("Photo Magenta:", 5),
                      ink("Photo Yellow: ", 6), ink("Unknown:      ", 7), ink("Unknown:      ", 8)}) {
        at = out.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(fake_xps.ports[0].reads, 2);
}

struct answer_case {
    const char* name;
    const char* answer;
    std::vector<std::string> shown;
    const char* status_line;
};
void PrintTo(const answer_case& c, std::ostream* os) { *os << "answer " << testing::PrintToString(c.answer); }

class QueryEpsonAnswer : public testing::TestWithParam<answer_case> {};

TEST_P(QueryEpsonAnswer, PairsStopAtTheSemicolonOrTheEndOfTheReceivedBytes) {
    start_redirected();
    epson_port().replies = {GetParam().answer};
    EXPECT_EQ(query_epson_inks(0), 1);
    std::string out = flushed_out();
    // The line breaks on both sides make this an exact match of the whole status line.
    EXPECT_NE(out.find(std::string("\r\n") + GetParam().status_line + "\r\n"), std::string::npos) << out;
    size_t gauges = 0;
    // Each gauge line holds one "%", illegal ones included, so counting them also catches lines
    // that should not be there.
    for (size_t at = out.find("%"); at != std::string::npos; at = out.find("%", at + 1)) ++gauges;
    EXPECT_EQ(gauges, GetParam().shown.size()) << out;
    for (const auto& line : GetParam().shown) EXPECT_NE(out.find(line), std::string::npos) << line;
}

// Hex 64 is 100 percent, so 65 is illegal while 40 gives 64. A lone last digit, as in "404", is
// shown as an illegal level and not dropped.
INSTANTIATE_TEST_SUITE_P(Table, QueryEpsonAnswer, testing::Values(
    answer_case{"no_pairs", "IQ:;", {}, "IQ:;"},
    answer_case{"second_level_above_64", "IQ:4065;", {ink("Black:        ", 64), "Cyan:                Illegal %"}, "IQ:4065;"},
    answer_case{"odd_byte_at_the_end", "IQ:404", {ink("Black:        ", 64), "Cyan:                Illegal %"}, "IQ:404"},
    answer_case{"odd_byte_then_semicolon", "IQ:404;", {ink("Black:        ", 64), "Cyan:                Illegal %"}, "IQ:404;"},
    answer_case{"one_pair_without_semicolon", "IQ:40", {ink("Black:        ", 64)}, "IQ:40"}), row_name());

TEST(QueryEpsonInks, ADriverClaimingMoreBytesThanItSentCannotExtendTheAnswer) {
    start_redirected();
    // Stale bytes of an earlier, longer answer are cleared before each attempt.
    epson_port().replies = {"IQ:40", };
    // If these bytes survived, the five-byte answer would be followed by "x" and the exact line
    // below would not be found.
    std::memset(epson_reply, 'x', EPSON_REPLY_SIZE);
    EXPECT_EQ(query_epson_inks(0), 1);
    EXPECT_NE(flushed_out().find("\r\nIQ:40\r\n"), std::string::npos);
}

TEST(QueryEpsonInks, AnyKeyButYGivesUpWithoutAReset) {
    for (uint8_t key : {uint8_t('n'), uint8_t(0x1B), uint8_t('x')}) {
        start_redirected();
        auto& port = epson_port();
        fake.keys = {key};
        EXPECT_EQ(query_epson_inks(0), 0);
        // The echo is "N" whatever the refusing key was, Escape included.
        EXPECT_EQ(fake.err(),
                  "The Epson Printer on LPT1 did not respond to the Ink Quantity Request.\r\n"
                  "Would you like this program to Reset the Printer and try again? N\r\n");
        EXPECT_NE(flushed_out().find(NO_ANSWER), std::string::npos);
        // The exit packet and four requests; a reset would have added a sixth write. The count
        // holds on every pass because start_redirected begins with a clean port record.
        EXPECT_EQ(port.writes.size(), 5u);
    }
}

TEST(QueryEpsonInks, YesResetsCountsDownSixtySecondsAndTriesAgain) {
    start_redirected();
    auto& port = epson_port();
    // Four empty replies use up the first round and the fifth fails form 0 after the reset, so
    // form 1 gets the answer.
    port.replies = {"", "", "", "", "", "IQ:10;"};
    fake.keys = {'y'};
    EXPECT_EQ(query_epson_inks(0), 1);
    EXPECT_EQ(port.writes.at(5), RESET);
    std::string countdown;
    // The countdown shows 59 down to 0, sixty steps of one second, each overwriting the last by a
    // carriage return.
    for (int left = 59; left >= 0; --left) {
        char shown[4];
        std::snprintf(shown, sizeof shown, "\r%2d", left);
        countdown += shown;
    }
    EXPECT_EQ(fake.err(),
              "The Epson Printer on LPT1 did not respond to the Ink Quantity Request.\r\n"
              "Would you like this program to Reset the Printer and try again? Y\r\n\r\n"
              "Waiting 60 seconds for Epson Printer to Reset.  Press a key to stop waiting.\r\n" +
                  countdown + "\r\n");
    // Sixty seconds of waiting plus six attempts of 20 ms, 60120 ms in all.
    EXPECT_EQ(fake.clock_ms, 60000u + 6 * 20);
    EXPECT_NE(flushed_out().find(ink("Black:        ", 16)), std::string::npos);
}

TEST(QueryEpsonInks, APrinterThatStaysSilentAfterTheResetGetsTheReport) {
    start_redirected();
    auto& port = epson_port();
    fake.keys = {'Y'};
    EXPECT_EQ(query_epson_inks(0), 0);
    // Two full rounds of four forms, one before the reset and one after it.
    EXPECT_EQ(port.reads, 8);
    std::string out = flushed_out();
    EXPECT_NE(out.find("CMD:ESCPL2;\r\n"), std::string::npos);
    EXPECT_NE(out.find(NO_ANSWER), std::string::npos);
}

TEST(QueryEpsonInks, AKeyWaitingAtTheQuestionEndsTheCountdownBeforeItsFirstSecond) {
    start_redirected();
    epson_port();
    // "Y" answers the question and "q" is already waiting when the countdown starts, so the clock
    // shows just the eight attempts, 160 ms.
    fake.keys = {'Y', 'q'};
    EXPECT_EQ(query_epson_inks(0), 0);
    EXPECT_EQ(fake.clock_ms, 8u * 20);
    EXPECT_TRUE(fake.keys.empty());
    EXPECT_EQ(fake.err().find("\r59"), std::string::npos);
}

TEST(QueryEpsonInks, OnTheConsoleTheDialogueIsPartOfTheReport) {
    start_on_console();
    // The mode has to be set before detect_console runs.
    fake.video_mode = 7;
    detect_console();
    epson_port();
    fake.keys = {'n'};
    EXPECT_EQ(query_epson_inks(0), 0);
    // Only the port digit goes to standard error; the rest is written as the report.
    EXPECT_EQ(fake.err(), "1");
    // The digit is missing after "LPT" because it went to standard error.
    EXPECT_NE(fake.out().find("The Epson Printer on LPT did not respond"), std::string::npos);
}

}  // namespace
