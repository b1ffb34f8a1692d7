// The option grammar: counted items, flags, host ranges, keywords, call-back addresses, errors.
#include "pluglist/options.h"

#include <cstring>

#include "frame/far_text.h"
#include "frame/output.h"
#include "frame/startup_checks.h"
#include "tests/unit/pluglist/fake_usb_driver.h"
#include "tests/unit/pluglist/pluglist_test_support.h"

namespace {
struct grammar_case {
    const char* text;
    int16_t result;       // count, or -1
    int16_t error_at;     // offset of the error position, when the result is -1
    run_flags flags;
};

class OptionGrammar : public pluglist_test {};

TEST_F(OptionGrammar, ItemsFlagsAndBadItemsFromAShell) {
    const grammar_case cases[] = {
        {"", 0, 0, {}},
        {"    ", 0, 0, {}},
        {" 0N", 2, 0, {}},
        {" 12N", 2, 0, {}},
        {" NN", 2, 0, {}},
        {" ?A", 0, 0, {1, 1, 0}},
        {" New5", 2, 0, {}},
        {" newdevicenotificationtable", 1, 0, {}},
        {" NewTblX", -1, 7, {}},
        {" 15", 1, 0, {}},
        {" 007", 1, 0, {}},
        {" 16", -1, 1, {}},
        {" 65536", -1, 1, {}},
        {" 0 X", -1, 3, {}},
        {" -", -1, 2, {}},            // the position is the NUL behind the prefix
        {" / ", -1, 3, {}},
        {" - 5", 1, 0, {}},
        {" --5", -1, 2, {}},          // one prefix only: the second minus is the item
        {" hx", -1, 2, {1, 0, 0}},     // "H", then x
        {" help HELP /h", 0, 0, {1, 0, 0}},
        {" ErLevel Aliases", 0, 0, {0, 1, 1}},
        {" 0 1234:5678", -1, 3, {}},  // from a shell: 1234 is a host index out of range
        {" Z", -1, 1, {}},
        {" \t", -1, 1, {}},           // a tab is no blank
    };
    for (const grammar_case& c : cases) {
        SetUp();
        started_from_shell = 1;
        far_text text = near_far_text(c.text);
        EXPECT_EQ(scan_options(text, 1), c.result) << '"' << c.text << '"';
        if (c.result < 0) EXPECT_EQ(error_position - text, c.error_at) << '"' << c.text << '"';
        EXPECT_EQ(flags.help, c.flags.help) << c.text;
        EXPECT_EQ(flags.aliases, c.flags.aliases) << c.text;
        EXPECT_EQ(flags.errorlevels, c.flags.errorlevels) << c.text;
        EXPECT_TRUE(usb.calls.empty()) << "the validation pass runs no report: " << c.text;
    }
}

TEST_F(OptionGrammar, CallBackAddressOnlyFromAProgramAndOnlyAsTheLastItem) {
    struct row { const char* text; int16_t result; int16_t error_at; uint16_t seg, off; };
    const row rows[] = {
        {" 0 1234:5678", 1, 0, 0x1234, 0x5678},
        {" N 0AF0h : 0100h ", 1, 0, 0x0AF0, 0x0100},
        {" b800:0", 0, 0, 0xB800, 0x0000},
        {" 1234:5678 0", -1, 1, 0, 0},   // something follows: 1234 is then a host index
        {" -1234:5678", -1, 2, 0, 0},    // a prefix turns it into options
    };
    for (const row& r : rows) {
        SetUp();
        started_from_shell = 0;
        far_text text = near_far_text(r.text);
        EXPECT_EQ(scan_options(text, 1), r.result) << r.text;
        if (r.result < 0) EXPECT_EQ(error_position - text, r.error_at) << r.text;
        EXPECT_EQ(callback_address.seg, r.seg) << r.text;
        EXPECT_EQ(callback_address.off, r.off) << r.text;
    }
}

TEST_F(OptionGrammar, ExecutionPassRunsTheReportsInTheOrderOfTheItems) {
    EXPECT_EQ(scan_options(near_far_text(" NewTable 3 007"), 0), 3);
    std::vector<std::pair<int, int>> calls;
    for (const usb_request_block& rq : usb.calls) calls.push_back({rq.function, rq.host});
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{229, 0xFF}, {2, 3}, {2, 7}}));
}

TEST_F(OptionGrammar, KeywordTableHolds53EntriesEachBeforeTheKeywordsItBegins) {
    std::vector<std::pair<std::string, char>> entries;
    for (const char* e = keyword_table(); *e;) {
        std::string keyword = e;
        e += keyword.size() + 1;
        entries.push_back({keyword, *e});
        ASSERT_EQ(e[1], '\0');
        e += 2;
    }
    ASSERT_EQ(entries.size(), 53u);
    auto upper = [](std::string s) {
        for (auto& ch : s) ch = static_cast<char>(toupper(ch));
        return s;
    };
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            EXPECT_NE(upper(entries[j].first).rfind(upper(entries[i].first), 0), 0u)
                << entries[j].first << " can never match behind " << entries[i].first;
}
}  // namespace
