// LEXIDESK: descriptions by device or interface class, error texts, widths, the call-back, LEXIDESK.DAT.
#include "lookups/lexidesk.h"

#include <gtest/gtest.h>

#include "frame/output.h"
#include "lookups/class_table.h"
#include "lookups/error_texts.h"
#include "lookups/tools/desk_builder.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {

const std::string DESK_PATH = "C:\\UTILS\\LEXIDESK.DAT";

std::string shipped_desk() {
    std::vector<uint8_t> bytes = desk_builder::build_shipped_desk();
    return std::string(bytes.begin(), bytes.end());
}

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
        fake.program_path = std::string("C:\\UTILS\\LEXIDESK.COM\0", 23);
        fake.files[DESK_PATH] = shipped_desk();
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

// Each kind of damage, and a missing file, gives the fixed text of the question's width.
TEST_F(Lexidesk, MissingOrDamagedDeskGivesFixedTextsInTheColumnsOfTheQuestion) {
    const std::string sound = shipped_desk();
    auto with_byte = [&](size_t at, char value) {
        std::string bytes = sound;
        bytes[at] = value;
        return bytes;
    };
    // The directory's 4-byte entries start at 10h; the first section follows the directory, its
    // records behind a 4-byte check, each record's text behind 3 bytes of codes.
    const uint16_t sections = static_cast<uint8_t>(sound[0x0A]) | static_cast<uint8_t>(sound[0x0B]) << 8;
    const size_t first_section = 0x10 + 4u * sections;
    // Damage to the header or the directory spoils every question; damage to a section only the
    // questions that read it (the class 0 section is the first, the status bits the last).
    struct damage {
        const char* what;
        std::string bytes;
        bool description_damaged, status_damaged;
    };
    const damage damages[] = {
        {"only the start of a header", sound.substr(0, 9), true, true},
        {"the format before the checks bound to their places", with_byte(0x08, 1), true, true},
        {"a later format", with_byte(0x08, DESK_FORMAT + 1), true, true},
        {"a directory byte changed", with_byte(0x10 + 2, static_cast<char>(sound[0x12] ^ 1)), true, true},
        {"a text byte of class 0 changed", with_byte(first_section + sizeof(desk_section_head) + 3, 'x'), true, false},
        {"cut inside the last section", sound.substr(0, sound.size() - 1), false, true},
    };
    for (const damage& d : damages) {
        fake.files[DESK_PATH] = d.bytes;
        EXPECT_EQ(run(" DeviceDescription 0 0 0 0 0 0"),
                  padded(d.description_damaged ? TEXT_DESCRIPTION_DESK_DAMAGED : "Per Interface", 14)) << d.what;
        EXPECT_EQ(run(" TDStatusCode 0040h"), padded(d.status_damaged ? TEXT_ERROR_DESK_DAMAGED : "Stalled", 20))
            << d.what;
    }
    fake.files.erase(DESK_PATH);
    EXPECT_EQ(run(" DeviceDescription 9 0 1 9 0 0"), padded(TEXT_DESCRIPTION_DESK_MISSING, 14));
    EXPECT_EQ(run(" Int14ErrorCode 0007h"), padded(TEXT_ERROR_DESK_MISSING, 20));
}

// The file is found beside the program, not in the current directory; without a program path
// (DOS 2) the current directory's is read.
TEST_F(Lexidesk, DeskIsReadBesideTheProgram) {
    fake.files["LEXIDESK.DAT"] = "not a desk";
    EXPECT_EQ(run(" DeviceDescription 9 0 1 9 0 0"), padded("Hub Single TT", 14));
    fake.program_path_available = false;
    EXPECT_EQ(run(" DeviceDescription 9 0 1 9 0 0"), padded(TEXT_DESCRIPTION_DESK_DAMAGED, 14));
}

// A lookup reads the header, the directory and one section: never the whole file.
TEST_F(Lexidesk, ALookupReadsOneSectionOfTheDesk) {
    const std::string sound = shipped_desk();
    fake.file_bytes_read = 0;
    run(" DeviceDescription 9 0 1 9 0 0");
    EXPECT_LT(fake.file_bytes_read, sound.size() / 2);
    EXPECT_GT(fake.file_bytes_read, 0u);
}

TEST(DeskBuilder, RefusesTablesThatNoReaderCouldTrust) {
    using desk_tables::class_entry;
    using desk_tables::code_text;
    const code_text codes[] = {{0x0000, "No Error"}};
    const class_entry without_class_entry[] = {{0x09, 0x00, 0x01, match_protocol, "Hub Single TT"}};
    EXPECT_THROW(desk_builder::build_desk(without_class_entry, codes, codes), std::runtime_error);
    const class_entry control_character[] = {{0x09, 0x00, 0x00, match_class, "Hub\n"}};
    EXPECT_THROW(desk_builder::build_desk(control_character, codes, codes), std::runtime_error);
    const class_entry sound[] = {{0x09, 0x00, 0x00, match_class, "Hub"}};
    EXPECT_NO_THROW(desk_builder::build_desk(sound, codes, codes));
}

}  // namespace
