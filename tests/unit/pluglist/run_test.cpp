// The run sequence: validation before any report, screens, return codes, the default run.
#include "pluglist/run.h"

#include <cstring>

#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/fake_usb_driver.h"
#include "tests/unit/pluglist/pluglist_test_support.h"
#include "tests/unit/row_name.h"

namespace {
// These tests run the whole program on the fake machine and check the return code, both output
// streams, the beeps and the driver requests. A test sets the environment variable, the parent's
// name or the driver, then passes a command tail to run. The expected sequence is the banner,
// validation of the variable and then of the command line, a screen if one was asked for, the
// check for the driver, and the reports. A bad item therefore ends the run before the driver is
// asked for anything.
class RunSequence : public pluglist_test {
protected:
    void SetUp() override {
        // The shared set-up must come first, as it makes the fakes fresh and would otherwise undo
        // the host added here.
        pluglist_test::SetUp();
        usb.hosts[0].info = {0, 0x0013, 0x040A, 0};  // a host without devices
    }
    // Runs with `tail` as typed after the program name; gives the return code.
    int run(const std::string& tail) {
        // DOS ends a command tail with a CR, which the typed text does not have.
        fake.command_tail_area = tail + "\r";
        try {
            return run_pluglist();
        } catch (const fake_exit& e) {
            // Adding 100 tells an exit from inside the run from a code that run_pluglist returned:
            // 103 is an exit with code 3, and 3 would be a return.
            return 100 + e.code;  // ended by the run itself
        }
    }
};

const char BANNER[] =
    "PLUGLIST 0.05, lists the devices on USB hosts; free to copy.\n"
    "Program to display information about Devices attached to the USB Host(s).\n";

struct bad_item_case {
    const char* name;
    const char* tail;
    const char* echo;
    const char* caret;
};
void PrintTo(const bad_item_case& c, std::ostream* os) { *os << c.name; }

class RunWithBadItem : public RunSequence, public testing::WithParamInterface<bad_item_case> {};

// The echo puts "PLUGLIST " (9 characters) before the tail. In " 0 X" the X is at offset 3, so the
// caret stands behind 12 blanks. For a lone minus the scan stops behind the prefix and its blanks,
// yet the caret is expected under the minus, again after 12.
TEST_P(RunWithBadItem, BeepsAndPutsTheCaretUnderIt) {
    const bad_item_case& c = GetParam();
    EXPECT_EQ(run(c.tail), 2);
    EXPECT_EQ(fake.err(), std::string("\r\nError in the command-line Options for PLUGLIST:\r\n") +
                              std::string(c.echo).insert(std::strlen(c.echo) - 1, "\r") +
                              std::string(c.caret).insert(std::strlen(c.caret) - 1, "\r") +
                              "\r\nType \"PLUGLIST ?\" for Help.\r\n");
    ASSERT_EQ(fake.beeps.size(), 1u);
    EXPECT_EQ(fake.beeps[0].hertz, 1000);
    EXPECT_EQ(fake.beeps[0].milliseconds, 200u);
    EXPECT_EQ(report(), BANNER) << "nothing but the banner before a bad option";
    EXPECT_TRUE(usb.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, RunWithBadItem, testing::Values(
    bad_item_case{"bad_letter", " 0 X", "PLUGLIST  0 X\n", "            ^ Error\n"},
    bad_item_case{"host_16", " 16", "PLUGLIST  16\n", "          ^ Error\n"},
    bad_item_case{"lone_minus_at_the_end", " 0 -", "PLUGLIST  0 -\n", "            ^ Error\n"},
    bad_item_case{"lone_minus_before_blanks", " 0 -   ", "PLUGLIST  0 -   \n", "            ^ Error\n"}),
    row_name());

// Both texts are bad, but only the variable is reported, with code 1 and one beep. "PLUGLIST=" has
// 9 characters and 99 is at offset 2 of the value, so the caret stands behind 11 blanks.
TEST_F(RunSequence, BadEnvironmentItemIsReportedWithCode1BeforeTheCommandLine) {
    fake.env["PLUGLIST"] = "N 99";
    EXPECT_EQ(run(" ZZZ"), 1);
    EXPECT_EQ(fake.err(),
              "\r\nError in the Environment variable \"PLUGLIST\":\r\n"
              "PLUGLIST=N 99\r\n"
              "           ^ Error\r\n"
              "\r\n"
              "Reset the Environment variable (type \"SET PLUGLIST=\") and then\r\n"
              "Type \"PLUGLIST ?\" for Help.\r\n");
    EXPECT_EQ(fake.beeps.size(), 1u);
}

struct screen_case {
    const char* name;
    const char* tail;
    const char* first_line;
};
void PrintTo(const screen_case& c, std::ostream* os) { *os << c.name; }

class RunWithScreen : public RunSequence, public testing::WithParamInterface<screen_case> {};

// The order of precedence is help, aliases, errorlevels, whatever order they are typed in: " V A"
// shows the aliases. A host typed beside a screen option is not reported.
TEST_P(RunWithScreen, ScreensComeInTheirOrderOfPrecedenceWithoutTheDriver) {
    const screen_case& c = GetParam();
    // Without a driver a report run would end with 103, so the 0 below shows that the screens come
    // before the driver check.
    usb.installed = false;
    EXPECT_EQ(run(c.tail), 0);
    // The - 1 drops the NUL that sizeof counts, the + 1 is the empty line after the banner.
    EXPECT_EQ(report().substr(0, sizeof BANNER - 1 + 1 + std::strlen(c.first_line)), std::string(BANNER) + "\n" + c.first_line);
    EXPECT_TRUE(usb.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, RunWithScreen, testing::Values(
    screen_case{"help_before_a_host", " ? 0", "SYNTAX: PLUGLIST [Options]"},
    screen_case{"help_over_aliases", " A ?", "SYNTAX: PLUGLIST [Options]"},
    screen_case{"aliases_over_errorlevels", " V A", "                       ALIASES FOR COMMAND-LINE OPTIONS"},
    screen_case{"errorlevels", " ErrLvl", "            ERRORLEVELS (DOS RETURN CODES)"}), row_name());

TEST_F(RunSequence, MissingDriverEndsWithCode3ItsMessageAndABeep) {
    usb.installed = false;
    EXPECT_EQ(run(" 0"), 103);
    EXPECT_EQ(fake.err(),
              "\r\nNo compatible USB Host Drivers are installed in memory.\r\n"
              "Install a program like RAILHOST into memory and try again.\r\n");
    EXPECT_EQ(fake.beeps.size(), 1u);
    EXPECT_TRUE(usb.calls.empty());
}

// Without any item all hosts are asked once, in ascending order. Finding none is no error, so the
// code stays 0.
TEST_F(RunSequence, DefaultRunTriesAll16HostsAndSaysSoWhenNoneExists) {
    usb.hosts.clear();
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(report(), std::string(BANNER) + "\nNo compatible USB Host Drivers were found.\n");
    std::vector<int> asked;
    for (const usb_request_block& rq : usb.calls) asked.push_back(rq.host);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

// A variable of blanks counts as no items: it is not echoed, and host 0 is still shown by the
// default run.
TEST_F(RunSequence, FlagsOrABlankVariableAloneDoNotStopTheDefaultRun) {
    fake.env["PLUGLIST"] = "   ";
    EXPECT_EQ(run(""), 0);
    std::string out = report();
    EXPECT_EQ(out.find("Environment:"), std::string::npos);
    EXPECT_NE(out.find(" Host Index:  0  Host Type: EHCI"), std::string::npos);
}

// The items of the variable run first, so the notification table stands at the start of the report
// and host 2 at its end.
TEST_F(RunSequence, VariableItemsAreEchoedAndRunBeforeTheCommandLine) {
    fake.env["PLUGLIST"] = "N";
    EXPECT_EQ(run(" 2"), 0);
    std::string out = report();
    std::string echo = std::string(BANNER) + "\nEnvironment: PLUGLIST=N\n\n                        NEW DEVICE";
    EXPECT_EQ(out.substr(0, echo.size()), echo);
    std::string missing_2 = cp437("\n═════════════════════════════\nHost Index 2 does not exist!!\n"
                                  "═════════════════════════════\n\n");
    ASSERT_GE(out.size(), missing_2.size());
    EXPECT_EQ(out.substr(out.size() - missing_2.size()), missing_2) << "host 2 last, then an empty line";
}

TEST_F(RunSequence, ProgramParentGetsNoBannerAndItsAddressTakesTheReport) {
    // The length is given because the name holds NULs, at which a plain string constructor would
    // stop.
    fake.parent_name = std::string("CALLER\0\0", 8);
    EXPECT_EQ(run(" 7 2000:0100"), 0);
    EXPECT_EQ(report(), "");
    std::string joined;
    for (const auto& piece : fake.callback_pieces) joined += piece;
    // The call-back gets line ends as CR LF, while report() turns them into LF. The text ends
    // after the lower rule, without the closing empty line of a run from a shell.
    EXPECT_EQ(joined, cp437("\r\n═════════════════════════════\r\nHost Index 7 does not exist!!\r\n"
                            "═════════════════════════════\r\n"));
    // The third piece is a single character, so the rule does not arrive as one line.
    EXPECT_EQ(fake.callback_pieces[2], cp437("═"));
}
}  // namespace
