// BIOS services on the machine: teletype scrolling, the virtual clock, the speaker, keys, console output.
#include <gtest/gtest.h>

#include "run_bytes.h"

namespace {

TEST(Screen, TeletypeScrollKeepsLinesInHistory) {
    // mov cx,26
    // 103: mov ax,0E41h / int 10h / mov ax,0E0Dh / int 10h / mov ax,0E0Ah / int 10h / loop 103
    // mov ax,4C00h / int 21h
    auto r = engine_test::run_bytes({0xB9, 0x1A, 0x00, 0xB8, 0x41, 0x0E, 0xCD, 0x10, 0xB8, 0x0D, 0x0E, 0xCD,
                                     0x10, 0xB8, 0x0A, 0x0E, 0xCD, 0x10, 0xE2, 0xEF, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    ASSERT_EQ(r.pc->video.history().size(), 2u);
    EXPECT_EQ(r.pc->video.history()[0][0], 0x0741);
    EXPECT_EQ(r.pc->video.history()[0][1], 0x0720);
    EXPECT_EQ(r.pc->video.char_at(23, 0), 'A');
    EXPECT_EQ(r.pc->video.char_at(24, 0), ' ');
    EXPECT_EQ(r.pc->video.cursor_row(), 24);
    EXPECT_EQ(r.pc->video.log_text().substr(0, 11), "scrolled 2\n");
}

TEST(Screen, CursorShapeSetIsTheShapeReadBack) {
    // mov ah,01h / mov cx,2000h / int 10h       hide the cursor
    // mov ah,03h / xor bh,bh / int 10h          CX = the shape
    // mov ax,4C00h / int 21h
    auto r = engine_test::run_bytes({0xB4, 0x01, 0xB9, 0x00, 0x20, 0xCD, 0x10, 0xB4, 0x03, 0x30, 0xFF, 0xCD, 0x10,
                                     0xB8, 0x00, 0x4C, 0xCD, 0x21});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::cx), 0x2000);
    EXPECT_EQ(r.pc->read16(0x460), 0x2000);   // 0040:0060 in the BIOS data area
}

TEST(Screen, ModeSetWithBit7KeepsTheTextAndWithoutItClears) {
    // mov ax,0E41h / int 10h        "A" at 0,0
    // mov ax,0083h / int 10h        mode 3, memory kept
    // mov ah,08h / xor bh,bh / int 10h / mov si,ax      the cell at the cursor (0,0)
    // mov ax,0003h / int 10h        mode 3, cleared
    // mov ah,08h / int 10h / mov di,ax
    // mov ax,4C00h / int 21h
    auto r = engine_test::run_bytes({0xB8, 0x41, 0x0E, 0xCD, 0x10, 0xB8, 0x83, 0x00, 0xCD, 0x10, 0xB4, 0x08, 0x30,
                                     0xFF, 0xCD, 0x10, 0x89, 0xC6, 0xB8, 0x03, 0x00, 0xCD, 0x10, 0xB4, 0x08, 0xCD,
                                     0x10, 0x89, 0xC7, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::si), 0x0741);
    EXPECT_EQ(r.pc->reg(pcsim::reg16::di), 0x0720);
}

TEST(Clock, SixtySecondWaitAdvancesVirtualTimeAndTicks) {
    // mov ax,8600h / mov cx,0393h / mov dx,8700h / int 15h     wait 60 000 000 us
    // mov ax,4C00h / int 21h
    auto r = engine_test::run_bytes({0xB8, 0x00, 0x86, 0xB9, 0x93, 0x03, 0xBA, 0x00, 0x87, 0xCD, 0x15, 0xB8, 0x00,
                                     0x4C, 0xCD, 0x21});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->clock_ms(), 60000u);
    EXPECT_EQ(r.pc->read_struct<uint32_t>(0x46C), 1092u);   // 60 s at 18.2065 ticks a second
}

TEST(Speaker, ToneBetweenGateOnAndOffIsOneBeep) {
    // mov al,0B6h / out 43h,al / mov al,0A9h / out 42h,al / mov al,04h / out 42h,al     divisor 04A9h = 1193
    // in al,61h / or al,03h / out 61h,al
    // mov ax,8600h / mov cx,0001h / mov dx,86A0h / int 15h                             100 ms
    // in al,61h / and al,0FCh / out 61h,al
    // mov ax,4C00h / int 21h
    auto r = engine_test::run_bytes({0xB0, 0xB6, 0xE6, 0x43, 0xB0, 0xA9, 0xE6, 0x42, 0xB0, 0x04, 0xE6, 0x42, 0xE4,
                                     0x61, 0x0C, 0x03, 0xE6, 0x61, 0xB8, 0x00, 0x86, 0xB9, 0x01, 0x00, 0xBA, 0xA0,
                                     0x86, 0xCD, 0x15, 0xE4, 0x61, 0x24, 0xFC, 0xE6, 0x61, 0xB8, 0x00, 0x4C, 0xCD,
                                     0x21});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    ASSERT_EQ(r.pc->beeper.beeps().size(), 1u);
    EXPECT_EQ(r.pc->beeper.beeps()[0].hertz, 1000u);
    EXPECT_EQ(r.pc->beeper.beeps()[0].duration_ms, 100u);
    EXPECT_NE(r.trace.find("beep 1000 Hz 100 ms at 0 ms (divisor 1193)\n"), std::string::npos) << r.trace;
}

TEST(Speaker, BelOnTheConsoleOrByTeletypeSoundsTheBiosBell) {
    // mov ah,02h / mov dl,07h / int 21h         BEL to standard output (the console)
    // mov ax,0E07h / int 10h                    BEL by teletype
    // mov ax,4C00h / int 21h
    auto r = engine_test::run_bytes({0xB4, 0x02, 0xB2, 0x07, 0xCD, 0x21, 0xB8, 0x07, 0x0E, 0xCD, 0x10, 0xB8, 0x00,
                                     0x4C, 0xCD, 0x21});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    // 1193182 / 1331 = 896 Hz for 31/64 s each, one after the other; the screen stays blank.
    EXPECT_NE(r.trace.find("beep 896 Hz 484 ms at 0 ms (divisor 1331)\nbeep 896 Hz 484 ms at 484 ms (divisor 1331)\n"),
              std::string::npos) << r.trace;
    EXPECT_EQ(r.pc->clock_us(), 2 * 484375u);
    EXPECT_EQ(r.pc->video.char_at(0, 0), ' ');
    EXPECT_EQ(r.pc->video.cursor_column(), 0);
    EXPECT_EQ(r.pc->beeper.read_control(), 0);
}

// mov ax,0700h / int 21h / mov bl,al / mov ax,0700h / int 21h / mov ax,4C00h / int 21h
const std::vector<uint8_t> TWO_KEYS = {0xB8, 0x00, 0x07, 0xCD, 0x21, 0x88, 0xC3, 0xB8,
                                       0x00, 0x07, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

TEST(Keys, ALaterKeyWaitsForItsVirtualTime) {
    auto r = engine_test::run_bytes(TWO_KEYS, "PROBE.COM", [](pcsim::run_config& c, const std::string&) {
        c.keys = "x\\w500;y";
    });
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::bx) & 0xFF, 'x');
    EXPECT_EQ(r.pc->clock_ms(), 500u);
    EXPECT_NE(r.trace.find("key 78 at 0 ms\nkey 79 at 500 ms\n"), std::string::npos) << r.trace;
}

TEST(Keys, AWaitWithNoKeyLeftIsAStallNotAHang) {
    auto r = engine_test::run_bytes(TWO_KEYS, "PROBE.COM", [](pcsim::run_config& c, const std::string&) {
        c.keys = "x";
    });
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.pc->failure().rfind("PROBE waits for a key and no key is left in the --keys script: give it more keys (INT ", 0),
              0u) << r.pc->failure();
}

// mov ax,4400h / mov bx,1 / int 21h / mov si,dx / mov ax,4C00h / int 21h
const std::vector<uint8_t> IOCTL_STDOUT = {0xB8, 0x00, 0x44, 0xBB, 0x01, 0x00, 0xCD, 0x21,
                                           0x89, 0xD6, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

TEST(Ioctl, StandardOutputIsTheConsoleDevice) {
    auto r = engine_test::run_bytes(IOCTL_STDOUT);
    EXPECT_EQ(r.pc->reg(pcsim::reg16::si), 0x80D3);
}

TEST(Ioctl, RedirectedStandardOutputIsAFileOnC) {
    auto r = engine_test::run_bytes(IOCTL_STDOUT, "PROBE.COM", [](pcsim::run_config& c, const std::string& dir) {
        c.stdout_file = dir + "/out.txt";
    });
    EXPECT_EQ(r.pc->reg(pcsim::reg16::si), 0x0002);
}

TEST(Console, TabExpandsOnScreenAndStaysATabOnStdout) {
    // mov ax,4000h / mov bx,1 / mov cx,3 / mov dx,0113h / int 21h / mov ax,4C00h / int 21h / "a",09h,"b"
    auto r = engine_test::run_bytes({0xB8, 0x00, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x03, 0x00, 0xBA, 0x13, 0x01, 0xCD,
                                     0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 'a', 0x09, 'b'});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.console, "a\tb");
    EXPECT_EQ(r.pc->video.char_at(0, 0), 'a');
    EXPECT_EQ(r.pc->video.char_at(0, 7), ' ');
    EXPECT_EQ(r.pc->video.char_at(0, 8), 'b');
    EXPECT_EQ(r.pc->video.cursor_column(), 9);
}

}  // namespace
