// The port grammar and the run sequence: validation first, refusals, echo, scan, return codes.
#include <gtest/gtest.h>

#include "dyemeter/run.h"
#include "frame/far_text.h"
#include "frame/scan.h"
#include "tests/unit/dyemeter/support.h"
#include "tests/unit/row_name.h"

namespace {

// Checks scan_ports by itself and then whole runs of run_dyemeter. With a second argument of 1,
// scan_ports only validates and counts the ports, giving -1 for bad text; with 0 it also probes
// them. The run tests set the environment, command tail, DOS version or driver presence first,
// then compare the exit code, the two output streams and the driver calls. Together they fix the
// order of the checks: a run with two things wrong must end with the code of the earlier one.
struct grammar_case {
    const char* name;
    const char* text;
    int16_t count;
};
void PrintTo(const grammar_case& c, std::ostream* os) { *os << "text " << testing::PrintToString(c.text); }

class ScanPorts : public testing::TestWithParam<grammar_case> {};

TEST_P(ScanPorts, ValidatesPortNumbersOneToNine) {
    start_redirected();
    EXPECT_EQ(scan_ports(near_far_text(GetParam().text), 1), GetParam().count) << GetParam().text;
    EXPECT_TRUE(fake_xps.calls.empty());
}

// A colon may close LPTn but not a bare digit, so "LPT1:2" names two ports while "3:" is refused.
// The count is of names, not distinct ports, so "1 2 1" gives 3. The values 65537 and 4294967297
// would both become 1 if cut to 16 or 32 bits, and must be refused instead of passing as port 1.
INSTANTIATE_TEST_SUITE_P(Table, ScanPorts, testing::Values(
    grammar_case{"empty", "", 0},
    grammar_case{"blanks_only", "   ", 0},
    grammar_case{"digit", " 3", 1},
    grammar_case{"lower_case_lpt_colon", " lpt3:", 1},
    grammar_case{"slash_prefix", " /3", 1},
    grammar_case{"dash_and_blank_prefix", " - LPT3", 1},
    grammar_case{"colon_then_digit", " LPT1:2", 2},
    grammar_case{"unseparated_ports", " LPT1LPT2", 2},
    grammar_case{"port_named_twice", " 1 2 1", 3},
    grammar_case{"mixed_case_nine", " Lpt9", 1},
    grammar_case{"ten", " 10", -1},
    grammar_case{"lpt0", " LPT0", -1},
    grammar_case{"blank_inside", " LPT 3", -1},
    grammar_case{"colon_after_digit", " 3:", -1},
    grammar_case{"wraps_at_16_bits", " 65537", -1},
    grammar_case{"lone_slash", " /", -1},
    grammar_case{"lone_lpt", " LPT", -1},
    grammar_case{"question_mark", " ?", -1},
    grammar_case{"double_dash", " --3", -1},
    grammar_case{"leading_zero", " 01", -1},
    grammar_case{"digit_then_lpt", " 3LPT4:", 2},
    grammar_case{"lp_prefix", " LP3", -1},
    grammar_case{"wraps_at_32_bits", " 4294967297", -1}), row_name());

// Port names count from 1 and driver ports from 0, so 1, 3, 2, 1 become 0, 2, 1, 0. The repeated
// port is probed again, and the result is 4 although no port is served.
TEST(ScanPorts, TheExecutionPassProbesEachNamedPortInOrder) {
    start_redirected();
    EXPECT_EQ(scan_ports(near_far_text(" 1 lpt3:2 1"), 0), 4);
    EXPECT_EQ(fake_xps.calls, (std::vector<std::string>{"test 0", "test 2", "test 1", "test 0"}));
}

struct run_result {
    uint8_t code;
    std::string out;
    std::string err;
};

// The program's exit arrives as a fake_exit exception, and the output is collected at that point.
// If run_dyemeter simply returns, the code is 0xFE with empty texts.
run_result run(const std::string& tail) {
    fake.command_tail_area = tail + "\r";
    try {
        run_dyemeter();
    } catch (const fake_exit& e) {
        return {e.code, fake.out(), fake.err()};
    }
    return {0xFE, "", ""};
}

// An array, not a pointer, so that sizeof gives the text's length plus the terminating zero; the
// tests subtract 1 to step just past the banner.
const char BANNER_END[] = "Works with many Epson- and HP-compatible Printers.\r\n";
// The trace lines of the install checks that the fake driver answers (LPT9 refuses the IOCTL query,
// every port is asked through INT 17h).
const std::string SERVICES_TRACE = "\r\nTest Extended Functions BIOS\r\n";
const std::string PORT_TRACE = "\r\nTest Port BIOS\r\n";

std::string times(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

// The exact comparison shows that a scan prints no heading or message for an unserved port, only
// the trace lines and one closing line. Finding no printer still ends with EXIT_OK.
TEST(RunDyemeter, NothingNamedScansAllNinePortsSilently) {
    start_redirected();
    auto r = run("");
    EXPECT_EQ(r.code, EXIT_OK);
    EXPECT_EQ(fake_xps.calls.size(), 9u);
    std::string tail = r.out.substr(r.out.find(BANNER_END) + sizeof(BANNER_END) - 1);
    EXPECT_EQ(tail, SERVICES_TRACE + times(PORT_TRACE, 9) + "\r\nNo Epson- or HP-compatible printers were found.\r\n\r\n");
}

// Port 1 is valid, yet the bad "?" after it keeps it from being probed, because the whole line is
// validated first. The DOS version is the one refused as Windows NT in the last test, so the
// syntax error must also win over that refusal.
TEST(RunDyemeter, ABadCommandLineShowsTheSyntaxScreenBeforeAnyPortIsTouched) {
    start_redirected();
    fake.true_version = 0x3205;
    auto r = run(" 1 ?");
    EXPECT_EQ(r.code, EXIT_BAD_COMMAND_LINE);
    EXPECT_TRUE(fake_xps.calls.empty());
    EXPECT_EQ(r.err.substr(0, 48), "\r\nSYNTAX: DYEMETER [LPTx] [LPTx] ...\r\n          ");
    EXPECT_TRUE(fake.beeps.empty());
}

// Both texts are invalid, the value for its inner blank and the tail for its "?", so the exit code
// tells which was checked first.
TEST(RunDyemeter, ABadEnvironmentValueEndsTheRunBeforeTheCommandLineIsRead) {
    start_redirected();
    fake.env["DYEMETER"] = "LPT 2";
    auto r = run(" ?");
    EXPECT_EQ(r.code, EXIT_BAD_ENVIRONMENT);
    EXPECT_EQ(r.err,
              "\r\nError in the Environment variable:\r\n  DYEMETER=LPT 2\r\n\r\n"
              "Reset the Environment variable (type 'SET DYEMETER=') and then\r\n"
              "  type 'DYEMETER ?' for Help.\r\n\r\n");
}

// The port named is valid, so the run gets past the grammar and ends at the install check for all
// ports.
TEST(RunDyemeter, MissingServicesBeepAndEndWithFour) {
    start_redirected();
    fake_xps.present = false;
    auto r = run(" 1");
    EXPECT_EQ(r.code, EXIT_NO_SERVICES);
    EXPECT_EQ(r.err,
              "\r\nExtended Printer Services are not installed.\r\n"
              "Install a program like QUILLDRV into memory and try again.\r\n");
    ASSERT_EQ(fake.beeps.size(), 1u);
    EXPECT_TRUE(fake_xps.calls.empty());
}

// Port 2 from the environment is probed as driver port 1 before port 5 from the command line. Each
// trace line comes ahead of its port's heading, since the driver is asked before the report is
// written.
TEST(RunDyemeter, EnvironmentPortsComeFirstAfterTheEchoLine) {
    start_redirected();
    fake.env["DYEMETER"] = "2";
    auto r = run(" 5");
    EXPECT_EQ(r.code, EXIT_OK);
    EXPECT_EQ(fake_xps.calls, (std::vector<std::string>{"test 1", "test 4"}));
    std::string tail = r.out.substr(r.out.find(BANNER_END) + sizeof(BANNER_END) - 1);
    std::string rule(75, '\xCD');
    const std::string message = "Extended Int 17 Functions are not installed on this Port.\r\n";
    EXPECT_EQ(tail, SERVICES_TRACE + "\r\nEnvironment: DYEMETER=2\r\n" + PORT_TRACE + "\r\n\r\nLPT2:  \r\n" + rule +
                        "\r\n" + message + PORT_TRACE + "\r\n\r\nLPT5:  \r\n" + rule + "\r\n" + message + "\r\n");
}

// A value of blanks names no port, so it is neither echoed nor treated as an error, and it does
// not set off a scan of all nine ports.
TEST(RunDyemeter, ABlankEnvironmentValueLeavesTheCommandLineToDecide) {
    start_redirected();
    fake.env["DYEMETER"] = "   ";
    auto r = run(" 3");
    EXPECT_EQ(r.code, EXIT_OK);
    EXPECT_EQ(r.out.find("Environment:"), std::string::npos);
    EXPECT_EQ(fake_xps.calls, (std::vector<std::string>{"test 2"}));
}

// With a valid command line the same DOS version now decides the exit code, and no port is asked.
TEST(RunDyemeter, WindowsNtIsRefusedOnlyAfterValidation) {
    start_redirected();
    fake.true_version = 0x3205;
    auto r = run(" 3");
    EXPECT_EQ(r.code, EXIT_WINDOWS_NT);
    EXPECT_TRUE(fake_xps.calls.empty());
}

}  // namespace
