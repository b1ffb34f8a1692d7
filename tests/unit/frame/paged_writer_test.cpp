// write_text on the console: one page at a time with the MORE prompt, and the unpaged paths.
#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"

namespace {
// The prompt opens with its own line end, so a blank row separates it from the last line, and it
// leaves the cursor on its row.
const std::string PROMPT = "\r\n\x04\x04\x04 MORE \x04\x04\x04";
// Starts with a bare CR, so it overwrites the prompt on the same row with text of the same length,
// and only then ends the line.
const std::string DIVIDER = "\r\x19\x19\x19 MORE \x19\x19\x19\r\n";

// Both ends of the range are included. Tests pass "\n" for the text they write and "\r\n" for the
// output they expect.
std::string numbered_lines(int first, int last, const char* line_end) {
    std::string text;
    for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + line_end;
    return text;
}

void start_console_with_rows(uint8_t rows) {
    start_fresh(INFO_CONSOLE);
    fake.rows_minus_one = static_cast<uint8_t>(rows - 1);
    // start_fresh has already worked out a page length from the reset machine, so detection has to
    // run again to pick up the new row byte.
    detect_console();
}
}  // namespace

TEST(PagedWriter, ThirtyLinesOn25RowsPromptOnceAfterThe23rdLineEnd) {
    start_console_with_rows(25);
    // The prompt takes its key from this queue, so it must be filled before the write.
    fake.keys = {' '};
    write_text(numbered_lines(1, 30, "\n").c_str());
    EXPECT_EQ(fake.out(), numbered_lines(1, 23, "\r\n") + PROMPT + DIVIDER + numbered_lines(24, 30, "\r\n"));
    EXPECT_TRUE(fake.keys.empty());
    // The count starts again after the prompt: 30 lines less the 23 before it leave 7.
    EXPECT_EQ(console.line_counter, 7);
}

TEST(PagedWriter, PromptComesAfterRowsMinusTwoLineEnds) {
    for (uint8_t rows : {25, 43, 50}) {
        start_console_with_rows(rows);
        fake.keys = {'k'};
        // 25 rows give 23 lines, 43 give 41 and 50 give 48. One more line is written to show that
        // the text goes on after the key.
        int before_prompt = rows - 2;
        write_text(numbered_lines(1, before_prompt + 1, "\n").c_str());
        EXPECT_EQ(fake.out(), numbered_lines(1, before_prompt, "\r\n") + PROMPT + DIVIDER +
                                  numbered_lines(before_prompt + 1, before_prompt + 1, "\r\n"))
            << int(rows) << " rows";
    }
}

TEST(PagedWriter, LineCounterCarriesFromTextToText) {
    start_console_with_rows(25);
    fake.keys = {'k'};
    for (int i = 1; i <= 30; ++i) {
        write_text("line ");
        write_text(std::to_string(i).c_str());
        write_text("\n");
    }
    EXPECT_EQ(fake.out(), numbered_lines(1, 23, "\r\n") + PROMPT + DIVIDER + numbered_lines(24, 30, "\r\n"));
    EXPECT_EQ(console.line_counter, 7);
}

TEST(PagedWriter, PromptLineEndsAreNotCounted) {
    start_console_with_rows(25);
    fake.keys = {'a', 'b'};
    // 46 is two pages of 23. The second prompt comes straight after the 46th line end, although no
    // text follows it, and the counter ends at 0. Were the line ends of prompt and divider
    // counted, the second page would be shorter.
    write_text(numbered_lines(1, 46, "\n").c_str());
    EXPECT_EQ(fake.out(), numbered_lines(1, 23, "\r\n") + PROMPT + DIVIDER + numbered_lines(24, 46, "\r\n") +
                              PROMPT + DIVIDER);
    EXPECT_EQ(console.line_counter, 0);
}

TEST(PagedWriter, TextWithoutLineEndDoesNotPrompt) {
    start_console_with_rows(25);
    // One line end short of the 23 that bring the prompt, so any miscounting of plain text would
    // show here.
    console.line_counter = 22;
    fake.keys = {'k'};
    write_text("no line end");
    EXPECT_EQ(fake.out(), "no line end");
    EXPECT_EQ(fake.keys.size(), 1u);
}

TEST(PagedWriter, ExtendedKeyAnswersOnePromptOnly) {
    start_console_with_rows(25);
    fake.keys = {0x00, 0x3B, 'x'};  // F1, then a key that must be left for later
    write_text(numbered_lines(1, 24, "\n").c_str());
    EXPECT_EQ(fake.out(), numbered_lines(1, 23, "\r\n") + PROMPT + DIVIDER + numbered_lines(24, 24, "\r\n"));
    // The key gives two bytes, 0x00 and then 0x3B, and the prompt must take both. A 0x3B left in
    // the queue would answer the next prompt unseen.
    ASSERT_EQ(fake.keys.size(), 1u);
    EXPECT_EQ(fake.keys.front(), 'x');
}

TEST(PagedWriter, RedirectedAndDeviceOutputIsNeverPaged) {
    for (uint16_t info : {INFO_FILE_ON_C, INFO_NUL, INFO_PRINTER, INFO_CALL_FAILED}) {
        start_fresh(info);
        fake.keys = {'k'};
        write_text(numbered_lines(1, 30, "\n").c_str());
        EXPECT_EQ(flushed_out(), numbered_lines(1, 30, "\r\n")) << std::hex << info;
        // The unread key proves that no prompt waited for an answer.
        EXPECT_EQ(fake.keys.size(), 1u) << std::hex << info;
        EXPECT_EQ(console.line_counter, 0) << std::hex << info;
    }
}

TEST(PagedWriter, UnpagedTextIsOneStreamWrite) {
    start_fresh(INFO_NUL);
    write_text("a\nb\nc\n");
    EXPECT_EQ(fake.out(), "a\r\nb\r\nc\r\n");
    // The whole text goes to DOS in one call, not one call for each line or character, even though
    // a character device is unit buffered.
    EXPECT_EQ(fake.write_calls.size(), 1u);
}

TEST(PagedWriter, TextIsWrittenUnchangedInEveryByte) {
    start_console_with_rows(25);
    // Holds no LF, so nothing may be added: a lone CR stays alone, and '%' is not taken as a
    // format sign.
    const std::string bytes = "\x01\x04\x19\xCD\xFF\r\t%";
    write_text(bytes.c_str());
    EXPECT_EQ(fake.out(), bytes);
}
