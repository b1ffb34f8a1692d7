// The Device ID framing, key lookups, class and command-set tests, name and field list.
#include <gtest/gtest.h>

#include "tests/unit/dyemeter/support.h"
#include "tests/unit/row_name.h"

namespace {

// Checks how a Device ID text is framed, searched, classified and printed. Tests load a text with
// load_device_id or write straight into the shared device_id_buffer, then call one function that
// works on device_id_text(). Framing comes first, because the lookups rely on a ";" before and
// after a field. The tables hold one Device ID per row with its expected outcome, and the tests of
// written output call start_redirected before the writer and flushed_out after it.
TEST(DelimitDeviceId, FramesTheFirstFieldAndClosesAnOpenLastField) {
    load_device_id("MFG:ACME;MDL:Jet 5");
    EXPECT_STREQ(device_id_text(), ";MFG:ACME;MDL:Jet 5;");
    EXPECT_EQ(device_id_buffer[DEVICE_ID_SIZE - 1], '\0');
}

TEST(DelimitDeviceId, LeavesATextThatEndsWithItsOwnSemicolon) {
    load_device_id("MFG:ACME;");
    EXPECT_STREQ(device_id_text(), ";MFG:ACME;");
}

TEST(DelimitDeviceId, AFullLengthAnswerStillEndsWithSemicolonAndZero) {
    // Two length bytes plus this text fill exactly DEVICE_ID_MAX_READ bytes, so the closing ";"
    // and the zero must land in the spare bytes right behind the read area.
    load_device_id(std::string(DEVICE_ID_MAX_READ - 2, 'x'));
    EXPECT_EQ(device_id_buffer[DEVICE_ID_MAX_READ], ';');
    EXPECT_EQ(device_id_buffer[DEVICE_ID_MAX_READ + 1], '\0');
}

TEST(DelimitDeviceId, DriverWritingIntoTheSpareBytesCannotUnterminateTheText) {
    // No zero is left anywhere in the buffer, so only the one that delimit_device_id writes can
    // stop strlen.
    std::memset(device_id_buffer, 'x', DEVICE_ID_SIZE);
    delimit_device_id();
    EXPECT_EQ(device_id_buffer[DEVICE_ID_SIZE - 1], '\0');
    // The text begins at index 1, where the framing ";" replaces the second length byte. With the
    // zero at DEVICE_ID_SIZE - 1, that leaves DEVICE_ID_SIZE - 2 characters.
    EXPECT_EQ(std::strlen(device_id_text()), DEVICE_ID_SIZE - 2u);
}

struct key_case {
    const char* name;
    const char* device_id;
    const char* expected_value;  // up to the value's ";", or nullptr when not found
};
// GoogleTest finds PrintTo by argument-dependent lookup and shows its text for the parameter of a
// failing row, instead of dumping the bytes of the struct.
void PrintTo(const key_case& c, std::ostream* os) { *os << "Device ID " << testing::PrintToString(c.device_id); }

class FindDeviceIdKey : public testing::TestWithParam<key_case> {};

TEST_P(FindDeviceIdKey, LongFormFirstExactFirstOccurrence) {
    load_device_id(GetParam().device_id);
    // The ";" in each key ties the match to the start of a field, so ";XCLASS:" does not match.
    // The framing supplies that ";" for the first field too.
    const char* value = find_device_id_key(";CLASS:", ";CLS:");
    if (!GetParam().expected_value) {
        EXPECT_EQ(value, nullptr);
        return;
    }
    ASSERT_NE(value, nullptr);
    // The returned pointer runs on through the rest of the text, so the value must be cut at its
    // ";": for "CLASS:A;CLASS:B;" it points at "A;CLASS:B;" and gives "A".
    EXPECT_EQ(std::string(value, std::strcspn(value, ";")), GetParam().expected_value);
}

// The long form is looked for through the whole text before the short one, which is why
// "CLS:A;CLASS:B;" gives "B". An empty value is still found: the pointer then stands on the ";"
// and is not null.
INSTANTIATE_TEST_SUITE_P(Table, FindDeviceIdKey, testing::Values(
    key_case{"long_form", "CLASS:PRINTER;", "PRINTER"},
    key_case{"long_form_before_earlier_short", "CLS:A;CLASS:B;", "B"},
    key_case{"first_occurrence", "CLASS:A;CLASS:B;", "A"},
    key_case{"lower_case_key_is_missing", "class:PRINTER;", nullptr},
    key_case{"key_inside_other_key_is_missing", "XCLASS:PRINTER;", nullptr},
    key_case{"short_form", "CLS:PRINTER;", "PRINTER"},
    key_case{"empty_value", "CLASS:;", ""}), row_name());

struct class_case {
    const char* name;
    const char* device_id;
    int printer;
};
void PrintTo(const class_case& c, std::ostream* os) { *os << "Device ID " << testing::PrintToString(c.device_id); }

class IsPrinterClass : public testing::TestWithParam<class_case> {};

TEST_P(IsPrinterClass, OnlyTheThreeSpellingsInsideTheValueCount) {
    load_device_id(GetParam().device_id);
    EXPECT_EQ(is_printer_class(), GetParam().printer) << GetParam().device_id;
}

// The word must lie before the ";" that ends the class value, so PRINTER in a following MDL field
// does not count. A long-form key that is present decides alone, even when a later CLS would say
// PRINTER.
INSTANTIATE_TEST_SUITE_P(Table, IsPrinterClass, testing::Values(
    class_case{"upper_case", "CLASS:PRINTER;", 1},
    class_case{"capitalised_value_short_key", "MFG:A;CLS:Printer;", 1},
    class_case{"lower_case_after_a_word", "CLASS:LASER printer;", 1},
    class_case{"other_mixed_case", "CLASS:PrInTeR;", 0},
    class_case{"empty_class_then_model", "CLASS:;MDL:PRINTER;", 0},
    class_case{"long_form_scanner_first", "CLASS:SCANNER;CLS:PRINTER;", 0},
    class_case{"no_class_key", "MDL:PRINTER;", 0},
    class_case{"word_cut_short", "CLASS:PRINTE", 0}), row_name());

struct kind_case {
    const char* name;
    const char* device_id;
    printer_kind kind;
};
void PrintTo(const kind_case& c, std::ostream* os) { *os << "Device ID " << testing::PrintToString(c.device_id); }

class ClassifyCommandSet : public testing::TestWithParam<kind_case> {};

TEST_P(ClassifyCommandSet, EpsonFirstThenHpByItsStatusField) {
    load_device_id(GetParam().device_id);
    EXPECT_EQ(classify_command_set(), GetParam().kind) << GetParam().device_id;
}

// ESCP is tested before PCL, and an S: field wins over VSTATUS when both are there. A status field
// alone is not enough: POSTSCRIPT with S: stays kind_none, as does PCL whose only candidate is
// XS:.
INSTANTIATE_TEST_SUITE_P(Table, ClassifyCommandSet, testing::Values(
    kind_case{"escp_first_is_epson", "CMD:ESCPL2,PCL;S:00;", kind_epson},
    kind_case{"pcl_with_vstatus", "COMMAND SET:PCL;VSTATUS:x;", kind_hp_vstatus},
    kind_case{"pml_with_s_field_and_vstatus", "CMD:PML;S:1;VSTATUS:x;", kind_hp_s_field},
    kind_case{"unknown_command_set", "CMD:LDL;", kind_none},
    kind_case{"postscript_with_s_field", "CMD:POSTSCRIPT;S:1;", kind_none},
    kind_case{"long_form_xyz_before_escp", "COMMAND SET:XYZ;CMD:ESCP;", kind_none},
    kind_case{"pcl_without_status_field", "CMD:PCL;XS:1;", kind_none},
    kind_case{"escp_only_in_maker", "MFG:ESCP;", kind_none},
    kind_case{"escp_only_in_model", "CMD:MLC;MDL:ESCP;", kind_none}), row_name());

struct name_case {
    const char* name;
    const char* device_id;
    const char* shown;
};
void PrintTo(const name_case& c, std::ostream* os) { *os << "Device ID " << testing::PrintToString(c.device_id); }

class WritePrinterName : public testing::TestWithParam<name_case> {};

TEST_P(WritePrinterName, DescriptionElseMakerAndModelElseUnknown) {
    start_redirected();
    load_device_id(GetParam().device_id);
    write_printer_name();
    EXPECT_EQ(flushed_out(), GetParam().shown);
}

// A model is shown only together with a maker; alone it gives "Unknown Printer". The closing ";"
// of a field is not part of the name, including the one that framing adds to an open last field.
INSTANTIATE_TEST_SUITE_P(Table, WritePrinterName, testing::Values(
    name_case{"description_first", "MFG:ACME;MDL:Jet 5;DES:The Jet;", "The Jet"},
    name_case{"maker_and_model", "MFG:ACME;MDL:Jet 5;", "ACME Jet 5"},
    name_case{"long_form_maker_first", "MANUFACTURER:Big;MFG:Small;", "Big"},
    name_case{"model_alone_is_unknown", "MDL:Jet 5;", "Unknown Printer"},
    name_case{"open_ended_description", "DESCRIPTION:Open ended", "Open ended"}), row_name());

TEST(WriteDeviceIdFields, EachFieldOnItsOwnLineInTheOrderSent) {
    start_redirected();
    load_device_id("MFG:ACME;;CLS:PRINTER");
    write_device_id_fields();
    // The empty field between the two semicolons still gets a line of its own, and the last ";"
    // comes from the framing.
    EXPECT_EQ(flushed_out(), "MFG:ACME;\r\n;\r\nCLS:PRINTER;\r\n");
}

TEST(WriteDeviceIdFields, AJoinedTextWithoutClosingSemicolonStopsAtItsZero) {
    start_redirected();
    // The printer's own zero after "A:1" is taken by the framing; the bytes behind it join the
    // text, which then ends at the next zero without ";".
    std::memset(device_id_buffer, 0, DEVICE_ID_SIZE);
    // The count of 7 carries the zero inside the literal along. That zero lands at index 5, where
    // framing puts a ";", so the text becomes ";A:1;B:2" and ends at the zero in index 9.
    std::memcpy(device_id_buffer + 2, "A:1\0B:2", 7);
    delimit_device_id();
    write_device_id_fields();
    write_printer_name();
    EXPECT_EQ(flushed_out(), "A:1;\r\nB:2\r\nUnknown Printer");
}

}  // namespace
