// NAMEBOOK's run: argument texts, the 40 columns, the data file beside the program, the call-back.
#include "lookups/namebook.h"

#include <gtest/gtest.h>

#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/lookups/book_fixture.h"

namespace {

// Runs the whole of NAMEBOOK on the fake platform, from command tail to answer. The fixture places
// a small book beside the program's path, and run() hands over a tail and returns what reached
// standard output. An answer goes either there or, in one piece, to the call-back address named in
// the tail, so the tests look at both places. Error texts are held to the same 40 columns as
// names.
const std::string LONG_NAME = "Advanced Micro Devices, Inc. [AMD/ATI] and friends";  // 50 bytes

std::string columns40(const std::string& text) {
    std::string s = text.substr(0, 40);
    s.resize(40, ' ');
    return s;
}

class Namebook : public ::testing::Test {
protected:
    void SetUp() override {
        fake_reset();
        // This global lies outside fake and run_namebook sets it, so an address from an earlier
        // test has to be cleared here.
        callback_address = {0, 0};
        // The length of 22 keeps the closing NUL, which a string made from the bare literal would
        // lose.
        fake.program_path = std::string("C:\\UTILS\\NAMEBOOK.COM\0", 22);
        fake.files["C:\\UTILS\\NAMEBOOK.DAT"] = book_bytes({
            {bus_pci, 0x8086, "Intel Corporation"},
            {bus_pci, 0x1002, LONG_NAME.substr(0, 40)},
            {bus_usb, 0x046D, "Logitech, Inc."},
            {bus_usb, 0x0001, "Fry's Electronics"},
        });
    }
    // Output adds up in fake.written, so a test that runs twice must clear it in between.
    std::string run(const std::string& tail) {
        fake.command_tail_area = tail + "\r";
        run_namebook();
        return fake.out();
    }
};

struct tail_case {
    const char* tail;
    std::string written;
};

TEST_F(Namebook, EachArgumentTextGivesExactlyFortyColumnsWithoutLineEnd) {
    const tail_case cases[] = {
        {" PCI 8086h", columns40("Intel Corporation")},
        {" USB 046Dh", columns40("Logitech, Inc.")},
        {" USB 0001h", columns40("Fry's Electronics")},  // leading zero digits
        {" PCI 1002h", LONG_NAME.substr(0, 40)},          // a long name is cut
        {" usb 046dh", columns40("Logitech, Inc.")},
        {" PCI 046Dh", columns40(TEXT_UNKNOWN_VENDOR)},    // only in the USB list
        {" USB FFFFh", columns40(TEXT_UNKNOWN_VENDOR)},
        {"", columns40(TEXT_NAMEBOOK_USAGE)},
        {" ISA 8086h", columns40(TEXT_NAMEBOOK_USAGE)},
        {" PCI", columns40(TEXT_NAMEBOOK_USAGE)},
        {" PCI 12345h", columns40(TEXT_NAMEBOOK_USAGE)},  // more than 16 bits
        {" PCI 8086h junk", columns40(TEXT_NAMEBOOK_USAGE)},
    };
    for (const tail_case& c : cases) {
        fake.written.clear();
        EXPECT_EQ(run(c.tail), c.written) << "tail \"" << c.tail << "\"";
        EXPECT_TRUE(fake.callback_pieces.empty());
    }
}

TEST_F(Namebook, BookIsFoundBesideTheProgramNotInTheCurrentDirectory) {
    // Both books list 8086h, so the name returned tells which file was opened.
    fake.files["NAMEBOOK.DAT"] = book_bytes({{bus_pci, 0x8086, "Wrong Book"}});
    EXPECT_EQ(run(" PCI 8086h"), columns40("Intel Corporation"));
}

TEST_F(Namebook, WithoutAProgramPathTheBookIsTakenFromTheCurrentDirectory) {
    // The book beside the program stays in place, so only the missing path can lead to the other
    // one.
    fake.program_path_available = false;
    fake.files["NAMEBOOK.DAT"] = book_bytes({{bus_pci, 0x8086, "Book Of The Current Directory"}});
    EXPECT_EQ(run(" PCI 8086h"), columns40("Book Of The Current Directory"));
}

// The last backslash is byte 3 + 121 + 1 = 125, which leaves 2 of the 127 bytes for a file name of
// 12. The expected answer is the text for a missing book.
TEST_F(Namebook, AProgramPathTooLongForTheBookNameStaysInsideItsBuffer) {
    // A path with no NUL in its first 127 bytes and no room left behind its last backslash.
    fake.program_path = "C:\\" + std::string(121, 'D') + "\\NB.COM";
    EXPECT_EQ(run(" PCI 8086h"), columns40(TEXT_BOOK_MISSING));
}

TEST_F(Namebook, MissingAndDamagedBooksGiveTheirFixedTexts) {
    std::string sound = fake.files["C:\\UTILS\\NAMEBOOK.DAT"];
    fake.files["C:\\UTILS\\NAMEBOOK.DAT"] = sound.substr(0, sound.size() - 1);
    EXPECT_EQ(run(" PCI 8086h"), columns40(TEXT_BOOK_DAMAGED));
    fake.files.clear();
    fake.written.clear();
    EXPECT_EQ(run(" PCI 8086h"), columns40(TEXT_BOOK_MISSING));
}

TEST_F(Namebook, CallBackAddressFromAProgramTakesTheTextAsOnePiece) {
    fake.parent_name = "PLUGLIST";
    // The offset may be padded with blanks: " 100" is read as 0100h.
    EXPECT_EQ(run(" USB 046Dh 1A2B: 100"), "");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    EXPECT_EQ(fake.callback_pieces[0], columns40("Logitech, Inc."));
    EXPECT_EQ(callback_address.seg, 0x1A2B);
    EXPECT_EQ(callback_address.off, 0x0100);
}

TEST_F(Namebook, CallBackAddressFollowedByAnythingIsNoAddress) {
    fake.parent_name = "PLUGLIST";
    // A malformed address spoils the whole tail. The vendor is not looked up with the address
    // ignored.
    for (const char* tail : {" USB 046Dh 1A2B:0100 0", " USB 046Dh 1A2B:", " USB 046Dh :0100", " USB 046Dh 1A2B 0100"}) {
        fake.written.clear();
        EXPECT_EQ(run(tail), columns40(TEXT_NAMEBOOK_USAGE)) << tail;
        EXPECT_TRUE(fake.callback_pieces.empty()) << tail;
    }
}

TEST_F(Namebook, CallBackAddressFromAShellIsRefusedAndNothingIsCalled) {
    // The parent's name is what marks it as a shell. The length of 8 keeps the NUL behind COMMAND.
    fake.parent_name = std::string("COMMAND\0", 8);
    EXPECT_EQ(run(" USB 046Dh 1A2B:0100"), columns40(TEXT_NAMEBOOK_USAGE));
    EXPECT_TRUE(fake.callback_pieces.empty());
}

TEST_F(Namebook, UnknownIdThroughTheCallBackIsStillFortyColumns) {
    fake.parent_name = "PLUGLIST";
    // An offset of 0 is still a valid address; only segment 0 means that there is no call-back.
    run(" PCI 0000h 0F00:   0");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    EXPECT_EQ(fake.callback_pieces[0], columns40(TEXT_UNKNOWN_VENDOR));
}

TEST_F(Namebook, CallBackAddressWithSegmentZeroLeavesTheTextOnStandardOutput) {
    fake.parent_name = "PLUGLIST";
    // Segment 0 is not an argument error: the lookup succeeds and the name is written as if no
    // address had been given.
    EXPECT_EQ(run(" PCI 8086h    0:1234"), columns40("Intel Corporation"));
    EXPECT_TRUE(fake.callback_pieces.empty());
}

}  // namespace
