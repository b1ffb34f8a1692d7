// Start-up checks: parent shell names, the own block name, the Windows NT refusal.
#include "frame/startup_checks.h"

#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"
#include "tests/unit/row_name.h"

namespace {
struct shell_case {
    const char* name;
    // A std::string and not a char pointer, because the field may hold NULs with more bytes behind
    // them.
    std::string block_name;  // all 8 bytes of the owner name field
    uint16_t from_shell;
};
void PrintTo(const shell_case& c, std::ostream* os) { *os << testing::PrintToString(c.block_name); }

class CheckParentShell : public testing::TestWithParam<shell_case> {};

TEST_P(CheckParentShell, KnowsTheShellsByNameIgnoringCase) {
    start_fresh();
    fake.parent_name = GetParam().block_name;
    // Starts from the opposite of the expected value, so check_parent_shell has to write the flag
    // in both directions; a flag left alone fails the test.
    started_from_shell = 1 - GetParam().from_shell;
    check_parent_shell();
    EXPECT_EQ(started_from_shell, GetParam().from_shell);
}

// The length 8 is needed, or the string would end at its first NUL. The name ends there as well:
// "CMD", a NUL and XYZW still counts as CMD. COMMANDX fills the field with no NUL and must not
// pass as COMMAND, so comparing only the first seven letters would be wrong. An empty name counts
// as a shell.
INSTANTIATE_TEST_SUITE_P(Table, CheckParentShell, testing::Values(
    shell_case{"command", std::string("COMMAND\0", 8), 1},
    shell_case{"command_in_lower_case", std::string("command\0", 8), 1},
    shell_case{"command_in_mixed_case", std::string("CoMmAnD\0", 8), 1},
    shell_case{"cmd", std::string("CMD\0\0\0\0\0", 8), 1},
    shell_case{"ndos", std::string("NDOS\0\0\0\0", 8), 1},
    shell_case{"4dos", std::string("4DOS\0\0\0\0", 8), 1},
    shell_case{"4nt_in_lower_case", std::string("4nt\0\0\0\0\0", 8), 1},
    shell_case{"4os2", std::string("4OS2\0\0\0\0", 8), 1},
    shell_case{"empty", std::string(8, '\0'), 1},
    shell_case{"empty_with_bytes_behind_its_nul", std::string("\0GARBAGE", 8), 1},
    shell_case{"cmd_with_bytes_behind_its_nul", std::string("CMD\0XYZW", 8), 1},
    shell_case{"caller", std::string("CALLER\0\0", 8), 0},
    shell_case{"command_and_more", std::string("COMMANDX", 8), 0},
    shell_case{"command_cut_short", std::string("COMMAN\0\0", 8), 0},
    shell_case{"cmd_cut_short", std::string("CM\0\0\0\0\0\0", 8), 0},
    shell_case{"pluglist", std::string("PLUGLIST", 8), 0},
    shell_case{"blank_before_command", std::string(" COMMAND", 8), 0}), row_name());
}  // namespace

TEST(StampOwnName, WritesTheProgramNameOverTheOwnBlockName) {
    start_fresh();
    // Eight letters fill the name field exactly, with no room for a NUL.
    stamp_own_name("TESTPROG");
    EXPECT_EQ(fake.own_name, "TESTPROG");
}

namespace {
struct version_case {
    const char* name;
    // Major version in the low byte, minor in the high byte: 0x3205 is 5 and 0x32, which is 50, so
    // 5.50.
    uint16_t true_version;
    bool refused;
};
void PrintTo(const version_case& c, std::ostream* os) { *os << std::hex << c.true_version; }

class RefuseWindowsNt : public testing::TestWithParam<version_case> {};

TEST_P(RefuseWindowsNt, EndsTheRunOnlyUnderTrueVersion550) {
    const version_case& c = GetParam();
    // Output to a file is held back in the buffer, so the banner reaches DOS only if the refusal
    // flushes it before the exit.
    start_fresh(INFO_FILE_ON_C);
    fake.true_version = c.true_version;
    stream_write_text(STDOUT_HANDLE, "banner\n");
    // Stays -1 when refuse_windows_nt returns normally, which tells a return from an exit.
    int code = -1;
    try {
        refuse_windows_nt();
    } catch (const fake_exit& exit) {
        // In the tests the end of the program arrives as a thrown fake_exit that carries the exit
        // code.
        code = exit.code;
    }
    if (c.refused) {
        EXPECT_EQ(code, 3);
        EXPECT_EQ(fake.err(), "\r\nThis program does not work correctly underneath Windows NT.\r\n");
        ASSERT_EQ(fake.beeps.size(), 1u);
        EXPECT_EQ(fake.beeps[0].hertz, 1000);
        // Read without a flush of its own, so this proves that the refusal handed the banner over.
        EXPECT_EQ(fake.out(), "banner\r\n");
    } else {
        EXPECT_EQ(code, -1);
        EXPECT_EQ(fake.err(), "");
        EXPECT_TRUE(fake.beeps.empty());
    }
}

// 0x0A07 is 7.10. 0x0532 has the bytes of 5.50 swapped and must be let through, which pins down
// the byte order; 0 is let through too.
INSTANTIATE_TEST_SUITE_P(Table, RefuseWindowsNt, testing::Values(
    version_case{"windows_nt_5_50", 0x3205, true},
    version_case{"dos_5_00", 0x0005, false},
    version_case{"dos_7_10", 0x0A07, false},
    version_case{"dos_that_does_not_know_the_call", 0x0000, false},
    version_case{"bytes_the_other_way_round", 0x0532, false}), row_name());
}  // namespace
