// Start-up checks: parent shell names, the own block name, the Windows NT refusal.
#include "frame/startup_checks.h"

#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"

TEST(CheckParentShell, KnowsTheShellsByNameIgnoringCase) {
    struct shell_case {
        std::string block_name;  // all 8 bytes of the owner name field
        uint16_t from_shell;
    };
    const shell_case cases[] = {
        {std::string("COMMAND\0", 8), 1},
        {std::string("command\0", 8), 1},
        {std::string("CoMmAnD\0", 8), 1},
        {std::string("CMD\0\0\0\0\0", 8), 1},
        {std::string("NDOS\0\0\0\0", 8), 1},
        {std::string("4DOS\0\0\0\0", 8), 1},
        {std::string("4nt\0\0\0\0\0", 8), 1},
        {std::string("4OS2\0\0\0\0", 8), 1},
        {std::string(8, '\0'), 1},
        {std::string("\0GARBAGE", 8), 1},
        {std::string("CMD\0XYZW", 8), 1},
        {std::string("CALLER\0\0", 8), 0},
        {std::string("COMMANDX", 8), 0},
        {std::string("COMMAN\0\0", 8), 0},
        {std::string("CM\0\0\0\0\0\0", 8), 0},
        {std::string("PLUGLIST", 8), 0},
        {std::string(" COMMAND", 8), 0},
    };
    for (const auto& c : cases) {
        start_fresh();
        fake.parent_name = c.block_name;
        started_from_shell = 1 - c.from_shell;
        check_parent_shell();
        EXPECT_EQ(started_from_shell, c.from_shell) << '"' << c.block_name.c_str() << '"';
    }
}

TEST(StampOwnName, WritesTheProgramNameOverTheOwnBlockName) {
    start_fresh();
    stamp_own_name("TESTPROG");
    EXPECT_EQ(fake.own_name, "TESTPROG");
}

TEST(RefuseWindowsNt, EndsTheRunOnlyUnderTrueVersion550) {
    struct version_case {
        const char* what;
        uint16_t true_version;
        bool refused;
    };
    const version_case cases[] = {
        {"Windows NT, 5.50", 0x3205, true},
        {"DOS 5.00", 0x0005, false},
        {"DOS 7.10", 0x0A07, false},
        {"DOS that does not know the call", 0x0000, false},
        {"bytes the other way round", 0x0532, false},
    };
    for (const auto& c : cases) {
        start_fresh(INFO_FILE_ON_C);
        fake.true_version = c.true_version;
        stream_write_text(STDOUT_HANDLE, "banner\n");
        int code = -1;
        try {
            refuse_windows_nt();
        } catch (const fake_exit& exit) {
            code = exit.code;
        }
        if (c.refused) {
            EXPECT_EQ(code, 3) << c.what;
            EXPECT_EQ(fake.err(), "\r\nThis program does not work correctly underneath Windows NT.\r\n") << c.what;
            ASSERT_EQ(fake.beeps.size(), 1u) << c.what;
            EXPECT_EQ(fake.beeps[0].hertz, 1000) << c.what;
            EXPECT_EQ(fake.out(), "banner\r\n") << c.what;
        } else {
            EXPECT_EQ(code, -1) << c.what;
            EXPECT_EQ(fake.err(), "") << c.what;
            EXPECT_TRUE(fake.beeps.empty()) << c.what;
        }
    }
}
