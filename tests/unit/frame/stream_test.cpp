// Standard output and standard error streams: line-end translation and buffering.
#include "frame/stream.h"

#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"

TEST(Stream, EveryLfReachesConsoleFileAndStderrAsCrLf) {
    for (uint16_t info : {INFO_CONSOLE, INFO_FILE_ON_C, INFO_NUL}) {
        start_fresh(info);
        // The two LFs in a row must each get their own CR, and the last letter has no line end
        // that could push it out.
        stream_write_text(STDOUT_HANDLE, "a\nb\n\nc");
        stream_write_text(STDERR_HANDLE, "e\n");
        EXPECT_EQ(flushed_out(), "a\r\nb\r\n\r\nc") << std::hex << info;
        EXPECT_EQ(fake.err(), "e\r\n") << std::hex << info;
    }
}

TEST(Stream, ConsoleWriteReachesDosBeforeTheCallReturns) {
    start_fresh(INFO_CONSOLE);
    stream_write_text(STDOUT_HANDLE, "prompt");
    // No flush before this check: a prompt without a line end must be visible while the program
    // waits for a key.
    EXPECT_EQ(fake.out(), "prompt");
    stream_put_char(STDOUT_HANDLE, '\n');
    EXPECT_EQ(fake.out(), "prompt\r\n");
}

TEST(Stream, CharacterDeviceThatIsNotTheConsoleIsUnitBufferedToo) {
    start_fresh(INFO_PRINTER);
    stream_write_text(STDOUT_HANDLE, "x");
    EXPECT_EQ(fake.out(), "x");
}

TEST(Stream, FileOutputWaitsForAFullBufferOrAFlush) {
    start_fresh(INFO_FILE_ON_C);
    stream_write_text(STDOUT_HANDLE, "abc");
    // Still empty because three bytes do not fill the buffer; the flush below then hands them over
    // in one call.
    EXPECT_EQ(fake.out(), "");
    stream_flush(STDOUT_HANDLE);
    EXPECT_EQ(fake.out(), "abc");
    EXPECT_EQ(fake.write_calls.size(), 1u);
}

TEST(Stream, FileOutputGoesToDosInWholeBuffers) {
    start_fresh(INFO_FILE_ON_C);
    // The length must lie between two and three buffer sizes. Two full buffers then go out by
    // themselves, and the rest waits for the flush, which makes the third call.
    std::string text(1300, 'x');
    for (char ch : text) stream_put_char(STDOUT_HANDLE, ch);
    EXPECT_EQ(fake.out(), std::string(2 * STDOUT_BUFFER_SIZE, 'x'));
    EXPECT_EQ(fake.write_calls.size(), 2u);
    EXPECT_EQ(flushed_out(), text);
    EXPECT_EQ(fake.write_calls.size(), 3u);
}

TEST(Stream, CrLfSplitByAFullBufferLosesNothing) {
    start_fresh(INFO_FILE_ON_C);
    // One byte short of full, so the CR takes the last place and its LF has to open the next
    // buffer.
    std::string text(STDOUT_BUFFER_SIZE - 1, 'x');
    stream_write_text(STDOUT_HANDLE, (text + "\nz").c_str());
    EXPECT_EQ(flushed_out(), text + "\r\nz");
}

TEST(Stream, LongUnitBufferedWriteLosesNothing) {
    start_fresh(INFO_CONSOLE);
    std::string text;
    // 100 lines of 5 bytes make 500 going in and 600 coming out, since every LF becomes two bytes.
    for (int i = 0; i < 100; ++i) text += "line\n";
    stream_write(STDOUT_HANDLE, text.data(), static_cast<uint16_t>(text.size()));
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "line\r\n";
    EXPECT_EQ(fake.out(), expected);
}

TEST(Stream, StderrIsUnitBufferedWhileStdoutGoesToAFile) {
    start_fresh(INFO_FILE_ON_C);
    stream_write_text(STDOUT_HANDLE, "report");
    stream_write_text(STDERR_HANDLE, "message");
    EXPECT_EQ(fake.err(), "message");
    // Writing to standard error must not flush the report that standard output still holds.
    EXPECT_EQ(fake.out(), "");
}

TEST(Stream, NulBytesInsideACountedWriteAreKept) {
    start_fresh(INFO_CONSOLE);
    // The count decides the length, so the NUL in the middle is data. The expected string needs
    // the same count of 3.
    stream_write(STDOUT_HANDLE, "a\0b", 3);
    EXPECT_EQ(fake.out(), std::string("a\0b", 3));
}

TEST(Stream, SwitchingToUnitBufferingHandsOverWhatWasHeld) {
    start_fresh(INFO_FILE_ON_C);
    stream_write_text(STDOUT_HANDLE, "held");
    // Passes the device answer in directly. The text held under the old buffering has to go out
    // during this call, before unit buffering starts.
    streams_init(INFO_CONSOLE);
    EXPECT_EQ(fake.out(), "held");
}

TEST(Stream, StreamsInitAsksDosAboutHandle1) {
    start_fresh(INFO_CONSOLE);
    fake.device_info[STDOUT_HANDLE] = INFO_FILE_ON_C;
    // Without an argument the answer comes from DOS, which now reports a file, so the "x" written
    // next is held back.
    streams_init();
    stream_write_text(STDOUT_HANDLE, "x");
    EXPECT_EQ(fake.out(), "");
    EXPECT_EQ(flushed_out(), "x");
}

TEST(Stream, EndRunFlushesStandardOutputAndExitsWithTheCode) {
    start_fresh(INFO_FILE_ON_C);
    stream_write_text(STDOUT_HANDLE, "last line\n");
    try {
        end_run(2);
        // Reached only if end_run comes back; in the tests it must leave by throwing fake_exit.
        FAIL() << "end_run returned";
    } catch (const fake_exit& exit) {
        EXPECT_EQ(exit.code, 2);
    }
    // Uses fake.out() and not flushed_out(), because the flush must have come from end_run itself.
    EXPECT_EQ(fake.out(), "last line\r\n");
}
