// The making of NAMEBOOK.DAT: which lines are vendors, names in code page 437, cuts, duplicates.
#include "lookups/tools/namebook_builder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "lookups/book_layout.h"
#include "lookups/tools/transliteration.h"
#include "tests/unit/row_name.h"

namespace {

using namebook_builder::read_vendor_list;
using namebook_builder::utf8_to_cp437;

// Feeds small vendor lists, single strings and ready-made entries to the book maker and compares
// the results with literal answers. vendors_of reads a list's text through a string stream as USB
// vendors and keeps each ID and name in the order read_vendor_list gives them, so the list tests
// check both the choice and the order. The character table calls utf8_to_cp437 directly. The last
// two tests hand entries straight to build_book, which must throw on a set it cannot store.
std::vector<std::pair<uint16_t, std::string>> vendors_of(const std::string& list) {
    std::istringstream in(list);
    std::vector<std::pair<uint16_t, std::string>> out;
    for (const auto& e : read_vendor_list(in, bus_usb)) out.emplace_back(e.id, e.name);
    return out;
}

TEST(NamebookBuilder, OnlyVendorLinesAreTakenNotDevicesClassesOrComments) {
    // Four hex digits at the start of the line, then two blanks, make a vendor. The tab lines fail
    // on their first character, 12345 on its fifth digit and 0002 on its single blank.
    const std::string list =
        "# 0BAD  a comment\n"
        "0001  Fry's Electronics\n"
        "\t7778  Counterfeit flash drive [Kingston]\n"
        "\t\t00  an interface\n"
        "046d  Logitech, Inc.\r\n"
        "C 00  (Defined at Interface level)\n"
        "HUT 01  Generic Desktop Controls\n"
        "L 0001  Arabic\n"
        "12345  five digits\n"
        "0002 one blank only\n"
        "ABCD  Upper Case Digits\n";
    // Digits of either case are read, and the carriage return after Logitech's name must not end
    // up in the name.
    std::vector<std::pair<uint16_t, std::string>> expected = {
        {0x0001, "Fry's Electronics"}, {0x046D, "Logitech, Inc."}, {0xABCD, "Upper Case Digits"}};
    EXPECT_EQ(vendors_of(list), expected);
}

TEST(NamebookBuilder, NamesAreTrimmedCutToFortyBytesAndTheFirstOfTwoListingsWins) {
    // ID 0010h comes twice and keeps its first name. 0013h has only blanks for a name and must
    // give no entry at all.
    const std::string list =
        std::string("0010  Padded Name   \n") +
        "0011  A name that is far longer than the forty columns of the table\n" +
        "0012  " + std::string(39, 'x') + " blank at column 40\n" +
        "0010  Second listing\n" +
        "0013     \n";
    std::vector<std::pair<uint16_t, std::string>> expected = {
        {0x0010, "Padded Name"},
        {0x0011, "A name that is far longer than the forty"},
        {0x0012, std::string(39, 'x')},  // the cut leaves no trailing blank
    };
    EXPECT_EQ(vendors_of(list), expected);
}

struct character_case {
    const char* name;
    const char* utf8;
    std::string cp437;
};
// gtest finds this overload through the namespace of the argument's type, so it has to stay beside
// the struct; without it a failure would show the raw bytes of the object.
void PrintTo(const character_case& c, std::ostream* os) { *os << testing::PrintToString(c.utf8); }

class NamebookBuilderCharacters : public testing::TestWithParam<character_case> {};

TEST_P(NamebookBuilderCharacters, BecomeCodePage437OrTheirStandIns) {
    EXPECT_EQ(utf8_to_cp437(GetParam().utf8), GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(Table, NamebookBuilderCharacters, testing::Values(
    character_case{"u_with_diaeresis_in_the_code_page", "M\xC3\xBCller", "M\x81ller"},
    character_case{"accented_capital_and_small", "\xC3\x89" "cole \xC3\xA0 Paris", "\x90" "cole \x85 Paris"},
    character_case{"l_with_stroke_o_acute_z_acute", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "L\xA2" "dz"},
    character_case{"trade_mark_sign", "Acme\xE2\x84\xA2", "AcmeTM"},
    character_case{"dash_and_curly_quotes", "A\xE2\x80\x93" "B \xE2\x80\x9C" "C\xE2\x80\x9D", "A-B \"C\""},
    character_case{"e_acute_and_registered_sign", "Caf\xC3\xA9\xC2\xAE", "Caf\x82(R)"},
    character_case{"no_stand_in_a_question_mark_each", "\xE6\x97\xA5\xE6\x9C\xAC", "??"},
    character_case{"a_broken_sequence", "bad \xC3 byte", "bad ? byte"},
    character_case{"tab", "tab\there", "tab here"},
    character_case{"control_character", "bell\x07", "bell?"}), row_name());

TEST(NamebookBuilder, AnIdListedTwiceOnOneBusIsRefused) {
    EXPECT_THROW(namebook_builder::build_book({{bus_usb, 0x0001, "A"}, {bus_usb, 0x0001, "B"}}), std::runtime_error);
    // The same ID on two buses is no duplicate, since bus and ID together form the key.
    EXPECT_NO_THROW(namebook_builder::build_book({{bus_usb, 0x0001, "A"}, {bus_pci, 0x0001, "B"}}));
}

TEST(NamebookBuilder, ABookTooLargeForTheReadersDirectoryIsRefused) {
    // 40-byte names: so many records a block that one more than BOOK_MAX_BLOCKS full blocks take
    // at least BOOK_MAX_BLOCKS + 1 blocks.
    constexpr uint32_t records_per_block = (BOOK_BLOCK_SIZE - sizeof(block_head)) / (sizeof(record_head) + 40);
    std::vector<namebook_builder::vendor_entry> entries;
    // The low 16 bits of i become the ID and the bits above them the bus, so i = 10001h would be
    // bus 1, ID 0001h. No pair repeats while i stays below 2^24, which keeps the refusal of
    // duplicates from standing in for the refusal of size.
    for (uint32_t i = 0; i < records_per_block * BOOK_MAX_BLOCKS + 1; ++i)
        entries.push_back({static_cast<uint8_t>(i >> 16), static_cast<uint16_t>(i), std::string(40, 'n')});
    EXPECT_THROW(namebook_builder::build_book(entries), std::runtime_error);
}

}  // namespace
