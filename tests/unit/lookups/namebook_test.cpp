// NAMEBOOK's run: argument texts, the 40 columns, the data file beside the program, the call-back.
#include "lookups/namebook.h"

#include <gtest/gtest.h>

#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/lookups/book_fixture.h"
#include "tests/unit/row_name.h"

namespace {

// Runs the whole program through run_namebook on the fake platform and looks at what it wrote or
// passed to the call-back. The fixture lays out a program path and a small book before each test,
// and run() puts a command tail in place, starts the program and returns the collected output. The
// tests share state through the globals fake and callback_address, so a test that changes the
// parent, the path or the files does so before run(). Answers and error texts alike are expected
// as exactly 40 columns.
const std::string LONG_NAME = "Advanced Micro Devices, Inc. [AMD/ATI] and friends";  // 50 bytes

// Cuts first and pads second, so any length ends at 40: the 17 bytes of Intel Corporation gain 23
// blanks, and the 50 bytes of LONG_NAME lose 10.
std::string columns40(const std::string& text) {
    std::string s = text.substr(0, 40);
    s.resize(40, ' ');
    return s;
}

class Namebook : public ::testing::Test {
protected:
    void SetUp() override {
        fake_reset();
        // A run with an address leaves its segment and offset in this global, so it is cleared for
        // the next test.
        callback_address = {0, 0};
        // The explicit length keeps the closing NUL in the string: 21 characters of path and the
        // NUL make 22. Without the count the string would end before it.
        fake.program_path = std::string("C:\\UTILS\\NAMEBOOK.COM\0", 22);
        fake.files["C:\\UTILS\\NAMEBOOK.DAT"] = book_bytes({
            {bus_pci, 0x8086, "Intel Corporation"},
            {bus_pci, 0x1002, LONG_NAME.substr(0, 40)},
            {bus_usb, 0x046D, "Logitech, Inc."},
            {bus_usb, 0x0001, "Fry's Electronics"},
        });
    }
    std::string run(const std::string& tail) {
        // DOS ends a command tail with a carriage return, so the rows leave it out and it is added
        // here.
        fake.command_tail_area = tail + "\r";
        run_namebook();
        return fake.out();
    }
};

struct tail_case {
    const char* name;
    const char* tail;
    std::string written;
};
void PrintTo(const tail_case& c, std::ostream* os) { *os << testing::PrintToString(c.tail); }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class NamebookArgument : public Namebook, public testing::WithParamInterface<tail_case> {};

TEST_P(NamebookArgument, GivesExactlyFortyColumnsWithoutLineEnd) {
    // The comparison is of the whole output, so a line end after column 40 would fail it too.
    EXPECT_EQ(run(GetParam().tail), GetParam().written);
    EXPECT_TRUE(fake.callback_pieces.empty());
}

// 046Dh is in the book for USB only, so asking for it on PCI must give the unknown text and not
// Logitech. 12345h does not fit 16 bits and gives the usage text instead of being cut to 2345h.
INSTANTIATE_TEST_SUITE_P(Table, NamebookArgument, testing::Values(
    tail_case{"pci_vendor", " PCI 8086h", columns40("Intel Corporation")},
    tail_case{"usb_vendor", " USB 046Dh", columns40("Logitech, Inc.")},
    tail_case{"leading_zero_digits", " USB 0001h", columns40("Fry's Electronics")},
    tail_case{"long_name_is_cut", " PCI 1002h", LONG_NAME.substr(0, 40)},
    tail_case{"lower_case", " usb 046dh", columns40("Logitech, Inc.")},
    tail_case{"listed_on_the_usb_bus_only", " PCI 046Dh", columns40(TEXT_UNKNOWN_VENDOR)},
    tail_case{"unlisted_id", " USB FFFFh", columns40(TEXT_UNKNOWN_VENDOR)},
    tail_case{"empty", "", columns40(TEXT_NAMEBOOK_USAGE)},
    tail_case{"unknown_bus", " ISA 8086h", columns40(TEXT_NAMEBOOK_USAGE)},
    tail_case{"bus_without_id", " PCI", columns40(TEXT_NAMEBOOK_USAGE)},
    tail_case{"id_of_more_than_16_bits", " PCI 12345h", columns40(TEXT_NAMEBOOK_USAGE)},
    tail_case{"id_followed_by_junk", " PCI 8086h junk", columns40(TEXT_NAMEBOOK_USAGE)}), row_name());

TEST_F(Namebook, BookIsFoundBesideTheProgramNotInTheCurrentDirectory) {
    // A decoy with the same ID and another name: if the bare file name were opened first, the
    // answer would be Wrong Book.
    fake.files["NAMEBOOK.DAT"] = book_bytes({{bus_pci, 0x8086, "Wrong Book"}});
    EXPECT_EQ(run(" PCI 8086h"), columns40("Intel Corporation"));
}

TEST_F(Namebook, WithoutAProgramPathTheBookIsTakenFromTheCurrentDirectory) {
    // The book in C:\UTILS is still there, but without a path the program cannot know of it.
    fake.program_path_available = false;
    fake.files["NAMEBOOK.DAT"] = book_bytes({{bus_pci, 0x8086, "Book Of The Current Directory"}});
    EXPECT_EQ(run(" PCI 8086h"), columns40("Book Of The Current Directory"));
}

TEST_F(Namebook, AProgramPathTooLongForTheBookNameStaysInsideItsBuffer) {
    // A path with no NUL in its first 127 bytes and no room left behind its last backslash.
    fake.program_path = "C:\\" + std::string(121, 'D') + "\\NB.COM";
    // The last backslash is byte 3 + 121 + 1 = 125, so NAMEBOOK.DAT and its NUL would reach to
    // byte 138. The fake files hold no book under a shortened name or in the current directory, so
    // the book counts as missing.
    EXPECT_EQ(run(" PCI 8086h"), columns40(TEXT_BOOK_MISSING));
}

TEST_F(Namebook, MissingAndDamagedBooksGiveTheirFixedTexts) {
    std::string sound = fake.files["C:\\UTILS\\NAMEBOOK.DAT"];
    // One byte less is enough, as the file no longer has the length its contents call for.
    fake.files["C:\\UTILS\\NAMEBOOK.DAT"] = sound.substr(0, sound.size() - 1);
    EXPECT_EQ(run(" PCI 8086h"), columns40(TEXT_BOOK_DAMAGED));
    fake.files.clear();
    // Output adds up over runs, so the damaged text of the first run would otherwise stand before
    // the second answer.
    fake.written.clear();
    EXPECT_EQ(run(" PCI 8086h"), columns40(TEXT_BOOK_MISSING));
}

TEST_F(Namebook, CallBackAddressFromAProgramTakesTheTextAsOnePiece) {
    fake.parent_name = "PLUGLIST";
    // The offset may be padded with blanks after the colon, and its digits are hex: 100 is 0100h.
    // Standard output stays empty because the text goes to the call-back.
    EXPECT_EQ(run(" USB 046Dh 1A2B: 100"), "");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    EXPECT_EQ(fake.callback_pieces[0], columns40("Logitech, Inc."));
    EXPECT_EQ(callback_address.seg, 0x1A2B);
    EXPECT_EQ(callback_address.off, 0x0100);
}

struct address_case {
    const char* name;
    const char* tail;
};
void PrintTo(const address_case& c, std::ostream* os) { *os << testing::PrintToString(c.tail); }

class NamebookCallBackAddress : public Namebook, public testing::WithParamInterface<address_case> {};

// The parent is one whose call-back is accepted elsewhere, so only the form of the address can
// cause the refusal. A bad address makes the whole command line invalid; the name is not written
// to standard output instead.
TEST_P(NamebookCallBackAddress, DamagedOrFollowedByAnythingIsNoAddress) {
    fake.parent_name = "PLUGLIST";
    EXPECT_EQ(run(GetParam().tail), columns40(TEXT_NAMEBOOK_USAGE));
    EXPECT_TRUE(fake.callback_pieces.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, NamebookCallBackAddress, testing::Values(
    address_case{"followed_by_a_number", " USB 046Dh 1A2B:0100 0"},
    address_case{"without_offset", " USB 046Dh 1A2B:"},
    address_case{"without_segment", " USB 046Dh :0100"},
    address_case{"without_colon", " USB 046Dh 1A2B 0100"}), row_name());

TEST_F(Namebook, CallBackAddressFromAShellIsRefusedAndNothingIsCalled) {
    // The count keeps the NUL that fills COMMAND up to eight bytes; PLUGLIST has eight letters of
    // its own.
    fake.parent_name = std::string("COMMAND\0", 8);
    EXPECT_EQ(run(" USB 046Dh 1A2B:0100"), columns40(TEXT_NAMEBOOK_USAGE));
    EXPECT_TRUE(fake.callback_pieces.empty());
}

TEST_F(Namebook, UnknownIdThroughTheCallBackIsStillFortyColumns) {
    fake.parent_name = "PLUGLIST";
    // An offset of 0 is a valid target as long as the segment is not 0, and the blanks before it
    // are accepted.
    run(" PCI 0000h 0F00:   0");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    EXPECT_EQ(fake.callback_pieces[0], columns40(TEXT_UNKNOWN_VENDOR));
}

TEST_F(Namebook, CallBackAddressWithSegmentZeroLeavesTheTextOnStandardOutput) {
    fake.parent_name = "PLUGLIST";
    // Segment 0 means no call-back, whatever the offset, and is not an error: the answer is the
    // name, not the usage text.
    EXPECT_EQ(run(" PCI 8086h    0:1234"), columns40("Intel Corporation"));
    EXPECT_TRUE(fake.callback_pieces.empty());
}

}  // namespace
