// The dialogue writer, the error beep and the buffer zeroing.
#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"

TEST(WriteDialogueText, ConsoleGetsItPagedAndCounted) {
    start_fresh(INFO_CONSOLE);
    write_dialogue_text("Reset? ");
    write_dialogue_text("Y\n");
    EXPECT_EQ(fake.out(), "Reset? Y\r\n");
    EXPECT_EQ(fake.err(), "");
    // Only the line end counts; the question without one leaves the counter alone.
    EXPECT_EQ(console.line_counter, 1);
}

TEST(WriteDialogueText, RedirectedReportLeavesTheDialogueOnStandardError) {
    // With standard output redirected, a question written there would land in the report, so it
    // has to go to standard error instead.
    for (uint16_t info : {INFO_FILE_ON_C, INFO_NUL, INFO_PRINTER}) {
        start_fresh(info);
        write_dialogue_text("Reset? ");
        write_dialogue_text("Y\n");
        EXPECT_EQ(fake.err(), "Reset? Y\r\n") << std::hex << info;
        // The flush matters for the file case: text sent to the wrong stream would still sit in
        // the buffer, and fake.out() alone would look empty.
        EXPECT_EQ(flushed_out(), "") << std::hex << info;
        EXPECT_EQ(console.line_counter, 0) << std::hex << info;
    }
}

TEST(ErrorBeep, Sounds1000HzFor200MsAndWritesNothing) {
    start_fresh(INFO_CONSOLE);
    error_beep();
    ASSERT_EQ(fake.beeps.size(), 1u);
    EXPECT_EQ(fake.beeps[0].hertz, 1000);
    EXPECT_EQ(fake.beeps[0].milliseconds, 200u);
    EXPECT_FALSE(fake.speaker_is_on);
    EXPECT_EQ(fake.out(), "");
    EXPECT_EQ(fake.err(), "");
}

TEST(FillZero, ZeroesExactlyCountBytesAndNothingFor0OrLess) {
    // The calls start at buffer + 1, so byte 0 guards the front and bytes 6 and 7 guard the end. A
    // count of 5 clears bytes 1 to 5 only.
    uint8_t buffer[8];
    for (auto& b : buffer) b = 0xFF;
    fill_zero(buffer + 1, 0);
    fill_zero(buffer + 1, -4);
    for (auto b : buffer) EXPECT_EQ(b, 0xFF);
    fill_zero(buffer + 1, 5);
    const uint8_t expected[8] = {0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], expected[i]) << i;
}
