// The option grammar: counted items, flags, host ranges, keywords, call-back addresses, errors.
#include "pluglist/options.h"

#include <cstring>

#include "frame/far_text.h"
#include "frame/output.h"
#include "frame/startup_checks.h"
#include "tests/unit/pluglist/fake_usb_driver.h"
#include "tests/unit/pluglist/pluglist_test_support.h"
#include "tests/unit/row_name.h"

namespace {
// These tests feed option texts to scan_options and check its count, its error position, the
// flags, the call-back address and the driver requests it causes. The second argument selects the
// pass: 1 only validates, 0 also runs the reports. Whether the text came from a shell is set
// beforehand, because an address is accepted only from a calling program. The last test checks the
// order of the keyword table, on which the scan depends when keywords begin alike.
class OptionGrammar : public pluglist_test {};

struct grammar_case {
    const char* name;
    const char* text;
    int16_t result;       // count, or -1
    int16_t error_at;     // offset of the error position, when the result is -1
    // In the order help, aliases, errorlevels. They are compared after a failed scan too: " hx"
    // has already set help when the x is rejected.
    run_flags flags;
};
void PrintTo(const grammar_case& c, std::ostream* os) { *os << c.name; }

class OptionGrammarFromAShell : public pluglist_test, public testing::WithParamInterface<grammar_case> {};

// Hosts and the notification table count as items, the screen options only set flags: " New5"
// gives 2 and " ?A" gives 0. In " NewTblX" the keyword takes offsets 1 to 6, so the error is at 7.
TEST_P(OptionGrammarFromAShell, ItemsFlagsAndBadItems) {
    const grammar_case& c = GetParam();
    started_from_shell = 1;
    far_text text = near_far_text(c.text);
    EXPECT_EQ(scan_options(text, 1), c.result);
    // The error position points into the scanned text, so the difference is an offset. It is
    // compared only for a failed scan.
    if (c.result < 0) EXPECT_EQ(error_position - text, c.error_at);
    EXPECT_EQ(flags.help, c.flags.help);
    EXPECT_EQ(flags.aliases, c.flags.aliases);
    EXPECT_EQ(flags.errorlevels, c.flags.errorlevels);
    EXPECT_TRUE(usb.calls.empty()) << "the validation pass runs no report";
}

INSTANTIATE_TEST_SUITE_P(Table, OptionGrammarFromAShell, testing::Values(
    grammar_case{"empty", "", 0, 0, {}},
    grammar_case{"blanks_only", "    ", 0, 0, {}},
    grammar_case{"host_then_letter", " 0N", 2, 0, {}},
    grammar_case{"two_digit_host_then_letter", " 12N", 2, 0, {}},
    grammar_case{"letter_twice", " NN", 2, 0, {}},
    grammar_case{"screen_letters", " ?A", 0, 0, {1, 1, 0}},
    grammar_case{"keyword_then_host", " New5", 2, 0, {}},
    grammar_case{"longest_keyword_in_lower_case", " newdevicenotificationtable", 1, 0, {}},
    grammar_case{"keyword_then_bad_letter", " NewTblX", -1, 7, {}},
    grammar_case{"host_15", " 15", 1, 0, {}},
    grammar_case{"host_with_leading_zeros", " 007", 1, 0, {}},
    grammar_case{"host_16", " 16", -1, 1, {}},
    grammar_case{"host_65536", " 65536", -1, 1, {}},
    grammar_case{"bad_letter_after_a_host", " 0 X", -1, 3, {}},
    // the position is the NUL behind the prefix
    grammar_case{"lone_minus", " -", -1, 2, {}},
    grammar_case{"lone_slash_and_blank", " / ", -1, 3, {}},
    grammar_case{"minus_blank_host", " - 5", 1, 0, {}},
    // one prefix only: the second minus is the item
    grammar_case{"double_minus", " --5", -1, 2, {}},
    // "H", then x
    grammar_case{"help_letter_then_x", " hx", -1, 2, {1, 0, 0}},
    grammar_case{"help_three_ways", " help HELP /h", 0, 0, {1, 0, 0}},
    grammar_case{"errorlevel_and_aliases_keywords", " ErLevel Aliases", 0, 0, {0, 1, 1}},
    // from a shell: 1234 is a host index out of range
    grammar_case{"call_back_address_from_a_shell", " 0 1234:5678", -1, 3, {}},
    grammar_case{"unknown_letter", " Z", -1, 1, {}},
    // a tab is no blank
    grammar_case{"tab", " \t", -1, 1, {}}), row_name());

struct address_case {
    const char* name;
    const char* text;
    int16_t result;
    int16_t error_at;
    // Both stay 0 when the text holds no accepted address.
    uint16_t seg, off;
};
void PrintTo(const address_case& c, std::ostream* os) { *os << c.name; }

class OptionGrammarFromAProgram : public pluglist_test, public testing::WithParamInterface<address_case> {};

// The address is taken out of the count: " 0 1234:5678" gives 1 for the host, and an address alone
// gives 0. Where it is not accepted, 1234 is read as a host index above 15 and the error is at its
// first digit.
TEST_P(OptionGrammarFromAProgram, CallBackAddressOnlyAsTheLastItem) {
    const address_case& c = GetParam();
    started_from_shell = 0;
    far_text text = near_far_text(c.text);
    EXPECT_EQ(scan_options(text, 1), c.result);
    if (c.result < 0) EXPECT_EQ(error_position - text, c.error_at);
    EXPECT_EQ(callback_address.seg, c.seg);
    EXPECT_EQ(callback_address.off, c.off);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionGrammarFromAProgram, testing::Values(
    address_case{"after_a_host", " 0 1234:5678", 1, 0, 0x1234, 0x5678},
    address_case{"with_h_and_blanks", " N 0AF0h : 0100h ", 1, 0, 0x0AF0, 0x0100},
    address_case{"alone", " b800:0", 0, 0, 0xB800, 0x0000},
    // something follows: 1234 is then a host index
    address_case{"followed_by_a_host", " 1234:5678 0", -1, 1, 0, 0},
    // a prefix turns it into options
    address_case{"behind_a_prefix", " -1234:5678", -1, 2, 0, 0}), row_name());

// The notification request goes to host FFh, then the hosts follow as typed, with 007 read as 7.
// The fake driver has no hosts here, so a host item ends after a single request.
TEST_F(OptionGrammar, ExecutionPassRunsTheReportsInTheOrderOfTheItems) {
    EXPECT_EQ(scan_options(near_far_text(" NewTable 3 007"), 0), 3);
    std::vector<std::pair<int, int>> calls;
    for (const usb_request_block& rq : usb.calls) calls.push_back({rq.function, rq.host});
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{229, 0xFF}, {2, 3}, {2, 7}}));
}

TEST_F(OptionGrammar, KeywordTableHolds53EntriesEachBeforeTheKeywordsItBegins) {
    std::vector<std::pair<std::string, char>> entries;
    // An entry is a keyword, a NUL, its one option letter and another NUL; an empty keyword ends
    // the table.
    for (const char* e = keyword_table(); *e;) {
        std::string keyword = e;
        // Steps over the keyword and its NUL, so e now points at the option letter.
        e += keyword.size() + 1;
        entries.push_back({keyword, *e});
        ASSERT_EQ(e[1], '\0');
        e += 2;
    }
    ASSERT_EQ(entries.size(), 53u);
    // Keywords match in any case, so they are compared in one case.
    auto upper = [](std::string s) {
        for (auto& ch : s) ch = static_cast<char>(toupper(ch));
        return s;
    };
    // A keyword may be followed directly by another item, so the first entry that fits the
    // beginning of the text wins. With "New" ahead of "NewTable", the text "NewTable" would be
    // taken as "New" and leave "Table" to be read as options. A result of 0 from rfind at position
    // 0 means that the later keyword begins with the earlier one; an equal keyword fails as well.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            EXPECT_NE(upper(entries[j].first).rfind(upper(entries[i].first), 0), 0u)
                << entries[j].first << " can never match behind " << entries[i].first;
}
}  // namespace
