// The --keys text: characters as they are, the escapes, and times from \w<ms>; on.
#include <gtest/gtest.h>

#include "pcsim/machine.h"
#include "tests/unit/row_name.h"

namespace {

struct key_case {
    const char* name;
    const char* text;
    // Key byte and its time in milliseconds. A wait replaces the time before it and is not added
    // to it: in the third row d comes after \w1500; and \w20; and has 20, not 1520.
    std::vector<std::pair<uint8_t, uint64_t>> keys;   // empty with `error` for a bad script
    // A piece of the expected error text, looked for anywhere in it; null marks a script that must
    // parse.
    const char* error;
};
void PrintTo(const key_case& c, std::ostream* os) { *os << "key script " << testing::PrintToString(c.text); }

// These are C++ literals, so a doubled backslash is one backslash in the script. The key byte 0 is
// written as the escape \x00, which keeps a real zero byte from ending the C string early.
const key_case KEYS[] = {
    {"plain_characters_stay", "ab ", {{'a', 0}, {'b', 0}, {' ', 0}}, nullptr},
    {"escapes_give_their_bytes", "\\r\\n\\e\\\\\\x00\\xfF", {{0x0D, 0}, {0x0A, 0}, {0x1B, 0}, {'\\', 0}, {0, 0}, {0xFF, 0}}, nullptr},
    {"wait_applies_to_following_keys", "a\\w1500;bc\\w20;d", {{'a', 0}, {'b', 1500}, {'c', 1500}, {'d', 20}}, nullptr},
    {"unknown_escape_is_refused", "\\q", {}, "unknown escape \\q"},
    {"short_hex_is_refused", "\\x4", {}, "two hex digits"},
    {"wait_without_semicolon_is_refused", "\\w100", {}, "\\w needs milliseconds"},
    {"lone_backslash_is_refused", "a\\", {}, "a lone \\"},
};

class KeyScript : public testing::TestWithParam<key_case> {};

TEST_P(KeyScript, ParsesAsDocumented) {
    const key_case& c = GetParam();
    std::string error;
    auto keys = pcsim::parse_key_script(c.text, error);
    if (c.error) {
        EXPECT_FALSE(keys.has_value());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(keys.has_value()) << error;
    // Ends the test when the counts differ, because the loop below indexes the parsed keys by the
    // expected count.
    ASSERT_EQ(keys->size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) {
        EXPECT_EQ((*keys)[i].code, c.keys[i].first) << i;
        EXPECT_EQ((*keys)[i].from_ms, c.keys[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeyScript, testing::ValuesIn(KEYS),
                         row_name());

}  // namespace
