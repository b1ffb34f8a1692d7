// The alias, help and errorlevel screens.
#include "pluglist/screens.h"

#include "tests/unit/pluglist/pluglist_test_support.h"

namespace {
// These tests print the three screens that need no driver and compare the report with fixed text.
// The alias and errorlevel screens are compared whole; the help screen is checked at its
// beginning, its end, two places between and the length of its lines. Box and arrow characters are
// single bytes of code page 437 in the report, so a length in bytes is also a width in columns.
class Screens : public pluglist_test {};

// A name goes on the next line, behind two blanks, when it would pass column 79. The first line of
// the A group has exactly 79 characters, so OptionAlias starts a new one. The names are in
// ascending order within their group, and a new or renamed keyword can move the breaks of the
// lines after it.
TEST_F(Screens, AliasesFillLinesUpTo79ColumnsInAscendingOrder) {
    show_aliases();
    std::string expected = cp437(
        "\n"
        "                       ALIASES FOR COMMAND-LINE OPTIONS\n"
        "═══════════════════════════════════════════════════════════════════════════════\n"
        "\n"
        "? H Help\n"
        "\n"
        "A Alias Aliases CmdLineAlias CmdLineAliases CommandLineAlias CommandLineAliases\n"
        "  OptionAlias OptionAliases\n"
        "\n"
        "N New NewDeviceNotification NewDeviceNotificationTable NewDeviceNotificationTbl\n"
        "  NewDeviceNotify NewDeviceNotifyTable NewDeviceNotifyTbl NewDeviceTable\n"
        "  NewDeviceTbl NewDvcNotification NewDvcNotificationTable NewDvcNotificationTbl\n"
        "  NewDvcNotify NewDvcNotifyTable NewDvcNotifyTbl NewDvcTable NewDvcTbl NewTable\n"
        "  NewTbl\n"
        "\n"
        "V ErLevel ErLevels ErLevelTable ErLevelTbl ErLvl ErLvls ErLvlTable ErLvlTbl\n"
        "  ErrLevel ErrLevels ErrLevelTable ErrLevelTbl ErrLvl ErrLvls ErrLvlTable\n"
        "  ErrLvlTbl ErrorLevel ErrorLevels ErrorLevelTable ErrorLevelTbl ErrorLvl\n"
        "  ErrorLvls ErrorLvlTable ErrorLvlTbl\n"
        "\n");
    EXPECT_EQ(report(), expected);
}

TEST_F(Screens, ErrorlevelScreenListsTheFourCodesUnderA54ColumnRule) {
    show_errorlevels();
    // The rule is built from the byte CDh, which is the double line in code page 437. The codes
    // listed are those that the run tests expect, so a changed return code needs a change here
    // too.
    EXPECT_EQ(report(), "\n            ERRORLEVELS (DOS RETURN CODES)\n" + std::string(54, '\xCD') +
                            "\n0 No Error\n"
                            "1 Bad Option in the PLUGLIST environment variable\n"
                            "2 Bad Option on the PLUGLIST command-line\n"
                            "3 No compatible USB Host Driver is installed in memory\n");
}

TEST_F(Screens, HelpScreenLinesCarryTheArrowAndStayWithin79Columns) {
    show_help();
    std::string out = report();
    std::string head = cp437("\nSYNTAX: PLUGLIST [Options]\n\n  ? ═► Show this HELP screen\n  A ═► Show");
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_NE(out.find(cp437("  # ═► Show all devices attached to USB Host Index # (0-15)\n")), std::string::npos);
    EXPECT_NE(out.find("\n  PLUGLIST 0 1 12 N\n\n"), std::string::npos);
    // Measures from behind one LF to the next, without counting the LF. A text after the last LF
    // would not be measured, but the check below shows that the screen ends with one.
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << out.substr(start, end - start);
    // The last line has 39 characters and its LF, which makes the 40 taken from the end.
    EXPECT_EQ(out.substr(out.size() - 40), "  attached to all compatible USB Hosts.\n");
}
}  // namespace
