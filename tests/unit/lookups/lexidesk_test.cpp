// LEXIDESK: descriptions by device or interface class, error texts, widths, the call-back, LEXIDESK.DAT.
#include "lookups/lexidesk.h"

#include <gtest/gtest.h>

#include "frame/output.h"
#include "lookups/class_table.h"
#include "lookups/error_texts.h"
#include "lookups/tools/desk_builder.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/row_name.h"

namespace {

// LEXIDESK is run as a whole with a command tail and its text is compared to the last blank, since
// callers get a fixed width: 14 columns for descriptions and usage, 20 for error codes. The
// Lexidesk fixture gives each test a fresh fake platform with a desk built from the shipped
// tables, and run() turns a tail into the text written. Tests that need another desk, parent
// program or program path change the fake before calling run(). The last test leaves the fixture
// aside and checks which tables the desk builder refuses.
const std::string DESK_PATH = "C:\\UTILS\\LEXIDESK.DAT";

std::string shipped_desk() {
    std::vector<uint8_t> bytes = desk_builder::build_shipped_desk();
    return std::string(bytes.begin(), bytes.end());
}

// "HID" in 14 columns becomes three letters and eleven blanks. A text longer than the columns
// would be cut to them.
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
        // 21 characters and two zero bytes: the one written here and the literal's own.
        fake.program_path = std::string("C:\\UTILS\\LEXIDESK.COM\0", 23);
        fake.files[DESK_PATH] = shipped_desk();
    }
    // Clears the written text but not the pieces given to a call-back, so a test that runs two
    // call-backs has to clear those itself. The carriage return ends the tail as DOS does.
    std::string run(const std::string& tail) {
        fake.written.clear();
        fake.command_tail_area = tail + "\r";
        run_lexidesk();
        return fake.out();
    }
};

struct tail_case {
    const char* name;
    const char* tail;
    const char* text;
    size_t columns;
};
// GoogleTest finds this by the argument's type and shows the tail in quotes, so blanks in it can
// be seen, instead of the raw bytes of the struct.
void PrintTo(const tail_case& c, std::ostream* os) { *os << testing::PrintToString(c.tail); }

class LexideskDescription : public Lexidesk, public testing::WithParamInterface<tail_case> {};

// The first three numbers are the device's class, subclass and protocol, the last three the
// interface's. Classes 0, 239 (EFh) and 255 (FFh) pass the question on to the interface; with 7 1
// 2 the interface's 255 is not looked at.
TEST_P(LexideskDescription, DeviceClassDecidesUnlessItDefers) {
    EXPECT_EQ(run(GetParam().tail), padded(GetParam().text, GetParam().columns));
}

// The text falls back step by step: without an entry for the protocol the subclass answers, then
// the class, and for an unlisted class its number in hex, 66 as 42h.
INSTANTIATE_TEST_SUITE_P(Table, LexideskDescription, testing::Values(
    tail_case{"hub_by_the_device_protocol", " DeviceDescription 9 0 1 9 0 0", "Hub Single TT", 14},
    tail_case{"class_0_defers", " DeviceDescription 0 0 0 3 1 1", "HID Boot Keybd", 14},
    tail_case{"class_efh_defers", " DeviceDescription 239 2 1 14 1 0", "Video Control", 14},
    tail_case{"class_ffh_defers", " DeviceDescription 255 255 255 8 6 80", "SCSI Bulk-Only", 14},
    tail_case{"printer_class_asks_no_interface", " DeviceDescription 7 1 2 255 0 0", "Printer Bidir", 14},
    tail_case{"vendor_defined_interface", " DeviceDescription 0 0 0 255 255 255", "Vendor Defined", 14},
    tail_case{"audio_stream_interface", " DeviceDescription 0 0 0 1 2 0", "Audio Stream", 14},
    tail_case{"unlisted_protocol_gives_the_subclass", " DeviceDescription 0 0 0 8 6 7", "Storage SCSI", 14},
    tail_case{"unlisted_subclass_gives_the_class", " DeviceDescription 0 0 0 3 9 9", "HID", 14},
    tail_case{"unlisted_class", " DeviceDescription 0 0 0 66 0 0", "Class 42h", 14},
    tail_case{"per_interface", " DeviceDescription 0 0 0 0 0 0", "Per Interface", 14},
    tail_case{"more_blanks_between_codes", " DeviceDescription 9  0  2 9 0 0", "Hub Multi TT", 14}), row_name());

class LexideskErrorCode : public Lexidesk, public testing::WithParamInterface<tail_case> {};

TEST_P(LexideskErrorCode, GivesItsTextInTwentyColumns) {
    EXPECT_EQ(run(GetParam().tail), padded(GetParam().text, GetParam().columns));
}

// Several status bits can be set at once and the more telling one wins: 0044h is 40h, stalled,
// with 04h, and names the time-out; 0088h is 80h, still active, with 08h, and names the NAK.
// "Unknown Status 0001h" fills the 20 columns exactly.
INSTANTIATE_TEST_SUITE_P(Table, LexideskErrorCode, testing::Values(
    tail_case{"int14_port_reset_failed", " Int14ErrorCode 0007h", "Port Reset Failed", 20},
    tail_case{"int14_no_error", " Int14ErrorCode 0000h", "No Error", 20},
    tail_case{"int14_unknown_code", " Int14ErrorCode ABCDh", "Unknown Error ABCDh", 20},
    tail_case{"td_no_error", " TDStatusCode 0000h", "No Error", 20},
    tail_case{"td_stalled_by_a_time_out_names_the_cause", " TDStatusCode 0044h", "CRC/Time-out Error", 20},
    tail_case{"td_babble", " TDStatusCode 0050h", "Babble Detected", 20},
    tail_case{"td_stalled", " TDStatusCode 0040h", "Stalled", 20},
    tail_case{"td_nak", " TDStatusCode 0088h", "NAK Received", 20},
    tail_case{"td_still_active", " TDStatusCode 0080h", "Still Active", 20},
    tail_case{"td_unknown_low_bit", " TDStatusCode 0001h", "Unknown Status 0001h", 20},
    tail_case{"td_unknown_high_bits", " TDStatusCode 4002h", "Unknown Status 4002h", 20}), row_name());

class LexideskDamagedArguments : public Lexidesk, public testing::WithParamInterface<tail_case> {};

// The usage text has 14 columns even for the error questions, which otherwise answer in 20.
TEST_P(LexideskDamagedArguments, GiveTheFixedFourteenColumnText) {
    EXPECT_EQ(run(GetParam().tail), padded(GetParam().text, GetParam().columns));
}

// The limits are tried one past the end: 256 for a byte, 10000h for 16 bits, five and seven codes
// where six are due.
INSTANTIATE_TEST_SUITE_P(Table, LexideskDamagedArguments, testing::Values(
    tail_case{"empty", "", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"description_without_codes", " DeviceDescription", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"description_of_five_codes", " DeviceDescription 9 0 1 9 0", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"code_past_a_byte", " DeviceDescription 9 0 1 9 0 256", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"description_of_seven_codes", " DeviceDescription 9 0 1 9 0 0 7", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"code_not_a_number", " DeviceDescription 9 0 x 9 0 0", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"error_code_missing", " Int14ErrorCode", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"status_past_16_bits", " TDStatusCode 10000h", TEXT_LEXIDESK_USAGE, 14},
    tail_case{"unknown_question", " Description 9 0 1 9 0 0", TEXT_LEXIDESK_USAGE, 14}), row_name());

TEST_F(Lexidesk, CallBackAddressFromAProgramTakesTheTextAsOnePiece) {
    // The call-back is accepted when a program started LEXIDESK; the next test leaves the parent
    // as fake_reset() sets it and is refused.
    fake.parent_name = "PLUGLIST";
    // The address follows the six codes as segment and offset, the offset filled with blanks.
    // Nothing may reach the output, as the text goes to the call-back.
    EXPECT_EQ(run(" DeviceDescription 9 0 0 9 0 0 2000:  40"), "");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    EXPECT_EQ(fake.callback_pieces[0], "Hub Full Speed");
    fake.callback_pieces.clear();
    run(" TDStatusCode 0040h 2000:  40");
    ASSERT_EQ(fake.callback_pieces.size(), 1u);
    // The piece handed over has the same width as the written text, blanks included.
    EXPECT_EQ(fake.callback_pieces[0], padded("Stalled", 20));
}

TEST_F(Lexidesk, CallBackAddressFromAShellIsRefused) {
    EXPECT_EQ(run(" DeviceDescription 9 0 0 9 0 0 2000:  40"), padded(TEXT_LEXIDESK_USAGE, 14));
    // The usage text alone would not show this: the address must not have been called at all.
    EXPECT_TRUE(fake.callback_pieces.empty());
}

// Each kind of damage gives the fixed text of the question's width. Damage to the header or the
// directory spoils every question; damage to a section only the questions that read it (the class 0
// section is the first, the status bits the last).
struct damage_case {
    const char* name;
    void (*spoil)(std::string& bytes);
    // Whether the class 0 description and the status text are expected to be the damage text; a
    // case with one true and one false shows that the other section can still be read.
    bool description_damaged, status_damaged;
};
// Shows the name, since the function pointer would print as bytes that tell nothing.
void PrintTo(const damage_case& c, std::ostream* os) { *os << c.name; }

// The directory's 4-byte entries start at 10h; the first section follows the directory, its records
// behind a 4-byte check, each record's text behind 3 bytes of codes.
size_t first_section(const std::string& b) {
    // The number of sections, low byte first, at 0Ah of the header. With 20 sections the first one
    // starts at 10h + 80 = 60h.
    const uint16_t sections = static_cast<uint8_t>(b[0x0A]) | static_cast<uint8_t>(b[0x0B]) << 8;
    return 0x10 + 4u * sections;
}

class LexideskDamagedDesk : public Lexidesk, public testing::WithParamInterface<damage_case> {};

TEST_P(LexideskDamagedDesk, GivesFixedTextsInTheQuestionsWidth) {
    std::string bytes = shipped_desk();
    GetParam().spoil(bytes);
    fake.files[DESK_PATH] = bytes;
    // Two questions against the same spoilt file, one answered from the first section and one from
    // the last.
    EXPECT_EQ(run(" DeviceDescription 0 0 0 0 0 0"),
              padded(GetParam().description_damaged ? TEXT_DESCRIPTION_DESK_DAMAGED : "Per Interface", 14));
    EXPECT_EQ(run(" TDStatusCode 0040h"), padded(GetParam().status_damaged ? TEXT_ERROR_DESK_DAMAGED : "Stalled", 20));
}

// Nine bytes end before the section count at 0Ah. Flipping a bit with ^= 1 changes the byte
// whatever it holds. Removing the final byte shortens the status section alone, so the description
// still comes out.
INSTANTIATE_TEST_SUITE_P(Table, LexideskDamagedDesk, testing::Values(
    damage_case{"only_the_start_of_a_header", [](std::string& b) { b.resize(9); }, true, true},
    damage_case{"format_before_checks_bound_to_places", [](std::string& b) { b[0x08] = 1; }, true, true},
    damage_case{"a_later_format", [](std::string& b) { b[0x08] = DESK_FORMAT + 1; }, true, true},
    damage_case{"a_directory_byte_changed", [](std::string& b) { b[0x10 + 2] ^= 1; }, true, true},
    damage_case{"a_text_byte_of_class_0_changed",
                [](std::string& b) { b[first_section(b) + sizeof(desk_section_head) + 3] = 'x'; }, true, false},
    damage_case{"cut_inside_the_last_section", [](std::string& b) { b.pop_back(); }, false, true}), row_name());

TEST_F(Lexidesk, MissingDeskGivesFixedTextsInTheColumnsOfTheQuestion) {
    // The fixture has stored a desk already, so it has to be taken out for the missing-file texts,
    // which differ from the damage texts.
    fake.files.erase(DESK_PATH);
    EXPECT_EQ(run(" DeviceDescription 9 0 1 9 0 0"), padded(TEXT_DESCRIPTION_DESK_MISSING, 14));
    EXPECT_EQ(run(" Int14ErrorCode 0007h"), padded(TEXT_ERROR_DESK_MISSING, 20));
}

// The file is found beside the program, not in the current directory; without a program path
// (DOS 2) the current directory's is read.
TEST_F(Lexidesk, DeskIsReadBesideTheProgram) {
    // A decoy in the current directory: were it read, the first answer would be the damage text.
    fake.files["LEXIDESK.DAT"] = "not a desk";
    EXPECT_EQ(run(" DeviceDescription 9 0 1 9 0 0"), padded("Hub Single TT", 14));
    fake.program_path_available = false;
    // Damaged, not missing, is the proof that the decoy was opened this time.
    EXPECT_EQ(run(" DeviceDescription 9 0 1 9 0 0"), padded(TEXT_DESCRIPTION_DESK_DAMAGED, 14));
}

// A lookup reads the header, the directory and one section: never the whole file.
TEST_F(Lexidesk, ALookupReadsOneSectionOfTheDesk) {
    const std::string sound = shipped_desk();
    // The counter runs on from run to run, so it is set to 0 right before the lookup that is
    // measured.
    fake.file_bytes_read = 0;
    run(" DeviceDescription 9 0 1 9 0 0");
    EXPECT_LT(fake.file_bytes_read, sound.size() / 2);
    // Without this a lookup that read nothing would pass the limit above.
    EXPECT_GT(fake.file_bytes_read, 0u);
}

TEST(DeskBuilder, RefusesTablesThatNoReaderCouldTrust) {
    using desk_tables::class_entry;
    using desk_tables::code_text;
    const code_text codes[] = {{0x0000, "No Error"}};
    // A protocol entry whose class has no entry of its own: a lookup with another protocol of
    // class 9 would have no class text to fall back on.
    const class_entry without_class_entry[] = {{0x09, 0x00, 0x01, match_protocol, "Hub Single TT"}};
    EXPECT_THROW(desk_builder::build_desk(without_class_entry, codes, codes), std::runtime_error);
    // A line feed in a text would break the fixed columns of the output.
    const class_entry control_character[] = {{0x09, 0x00, 0x00, match_class, "Hub\n"}};
    EXPECT_THROW(desk_builder::build_desk(control_character, codes, codes), std::runtime_error);
    // Nearly the same table without the fault is accepted, so the two refusals above come from
    // what was changed and not from the codes passed along.
    const class_entry sound[] = {{0x09, 0x00, 0x00, match_class, "Hub"}};
    EXPECT_NO_THROW(desk_builder::build_desk(sound, codes, codes));
}

}  // namespace
