// LEXIDESK: descriptions by device or interface class, error texts, widths, the call-back.
#include "lookups/lexidesk.h"

#include <gtest/gtest.h>

#include "frame/output.h"
#include "lookups/class_table.h"
#include "lookups/error_texts.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {

std::string padded(const std::string& text, size_t columns) {
    std::string s = text;
    s.resize(columns, ' ');
    return s;
}

class Lexidesk : public ::testing::Test {
protected:
    void SetUp() override {
        fake_reset();
        callback_address = {0, 0};
    }
    std::string run(const std::string& tail) {
        fake.written.clear();
        fake.command_tail_area = tail + "\r";
        run_lexidesk();
        return fake.out();
    }
};

struct tail_case {
    const char* tail;
    const char* text;
    size_t columns;
};

TEST_F(Lexidesk, DeviceClassDecidesUnlessItDefersToTheInterface) {
    const tail_case cases[] = {
        {" DeviceDescription 9 0 1 9 0 0", "Hub Single TT", 14},        // hub: the device's protocol
        {" DeviceDescription 0 0 0 3 1 1", "HID Boot Keybd", 14},       // class 0 defers
        {" DeviceDescription 239 2 1 14 1 0", "Video Control", 14},     // EFh defers
        {" DeviceDescription 255 255 255 8 6 80", "SCSI Bulk-Only", 14}, // FFh defers
        {" DeviceDescription 7 1 2 255 0 0", "Printer Bidir", 14},      // the interface is not asked
        {" DeviceDescription 0 0 0 255 255 255", "Vendor Defined", 14},
        {" DeviceDescription 0 0 0 1 2 0", "Audio Stream", 14},
        {" DeviceDescription 0 0 0 8 6 7", "Storage SCSI", 14},         // unlisted protocol: the subclass
        {" DeviceDescription 0 0 0 3 9 9", "HID", 14},                  // unlisted subclass: the class
        {" DeviceDescription 0 0 0 66 0 0", "Class 42h", 14},           // unlisted class
        {" DeviceDescription 0 0 0 0 0 0", "Per Interface", 14},
        {" DeviceDescription 9  0  2 9 0 0", "Hub Multi TT", 14},       // more blanks between codes
    };
    for (const tail_case& c : cases) EXPECT_EQ(run(c.tail), padded(c.text, c.columns)) << c.tail;
}

TEST_F(Lexidesk, ErrorCodesGiveTheirTextsInTwentyColumns) {
    const tail_case cases[] = {
        {" Int14ErrorCode 0007h", "Port Reset Failed", 20},
        {" Int14ErrorCode 0000h", "No Error", 20},
        {" Int14ErrorCode ABCDh", "Unknown Error ABCDh", 20},
        {" TDStatusCode 0000h", "No Error", 20},
        {" TDStatusCode 0044h", "CRC/Time-out Error", 20},  // stalled by a time-out: the cause wins
        {" TDStatusCode 0050h", "Babble Detected", 20},
        {" TDStatusCode 0040h", "Stalled", 20},
        {" TDStatusCode 0088h", "NAK Received", 20},
        {" TDStatusCode 0080h", "Still Active", 20},
        {" TDStatusCode 0001h", "Unknown Status 0001h", 20},
        {" TDStatusCode 4002h", "Unknown Status 4002h", 20},
    };
    for (const tail_case& c : cases) EXPECT_EQ(run(c.tail), padded(c.text, c.columns)) << c.tail;
}

TEST_F(Lexidesk, DamagedArgumentTextsGiveTheFixedFourteenColumnText) {
    for (const char* tail : {"", " DeviceDescription", " DeviceDescription 9 0 1 9 0",
                             " DeviceDescription 9 0 1 9 0 256", " DeviceDescription 9 0 1 9 0 0 7",
                             " DeviceDescription 9 0 x 9 0 0", " Int14ErrorCode", " TDStatusCode 10000h",
                             " Description 9 0 1 9 0 0"})
        EXPECT_EQ(run(tail), padded(TEXT_LEXIDESK_USAGE, 14)) << tail;
}

TEST_F(Lexidesk, CallBackAddressFromAProgramTakesTheTextAsOnePiece) {
    fake.parent_name = "PLUGLIST";
    EXPECT_EQ(run(" DeviceDescription 9 0 0 9 0 0 2000:  40"), "");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    EXPECT_EQ(fake.callback_pieces[0], "Hub Full Speed");
    fake.callback_pieces.clear();
    run(" TDStatusCode 0040h 2000:  40");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    EXPECT_EQ(fake.callback_pieces[0], padded("Stalled", 20));
}

TEST_F(Lexidesk, CallBackAddressFromAShellIsRefused) {
    EXPECT_EQ(run(" DeviceDescription 9 0 0 9 0 0 2000:  40"), padded(TEXT_LEXIDESK_USAGE, 14));
    EXPECT_TRUE(fake.callback_pieces.empty());
}

}  // namespace
