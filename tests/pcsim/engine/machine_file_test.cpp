// Machine files: the DOS and video settings are read, and every wrong field is refused by name.
#include <gtest/gtest.h>

#include "pcsim/machine_file.h"
#include "tests/unit/row_name.h"

namespace {

TEST(MachineFile, DosAndVideoSettingsAreRead) {
    // The raw literal leaves backslashes to the JSON parser, so C:\\BIN in it is one backslash in
    // the parsed value. The second argument is the file name; the tables below show it as the
    // start of the error messages.
    auto d = pcsim::parse_machine_file(
        R"({"description": "x", "dos": {"version": "6.22", "true_version": "5.50", "environment": ["PATH=C:\\BIN", "A=b=c"],
            "shell_name": "", "files": [{"path": "c:\\bin\\x.txt", "content": "hi"}], "buffers": 3},
            "video": {"mode": 7, "rows": 43, "attribute": "0x1F"}})",
        "/m/test.json", "/p");
    EXPECT_EQ(d.dos.version_major, 6);
    // The part after the point is read as a decimal number of two digits, so "6.22" gives 22; the
    // BAD table has "5.5" refused for its single digit.
    EXPECT_EQ(d.dos.version_minor, 22);
    ASSERT_TRUE(d.dos.true_version.has_value());
    // The major number is in the low byte and the minor in the high byte: 50 is 32h, so 5.50
    // becomes 3205h.
    EXPECT_EQ(*d.dos.true_version, 0x3205);   // BL 5, BH 50
    ASSERT_EQ(d.dos.environment.size(), 2u);
    EXPECT_EQ(d.dos.environment[1].first, "A");
    // Only the first = separates name from value, so "A=b=c" keeps its second = in the value.
    EXPECT_EQ(d.dos.environment[1].second, "b=c");
    // An empty name is a setting of its own. The process tests expect eight zero bytes as the
    // block name for it, and COMMAND when no name is set.
    EXPECT_EQ(d.dos.shell_name, std::string());
    ASSERT_EQ(d.dos.files.size(), 1u);
    // The path was given in lower case and comes back in upper case.
    EXPECT_EQ(d.dos.files[0].dos_path, "C:\\BIN\\X.TXT");
    EXPECT_EQ(d.dos.buffers, 3);
    EXPECT_EQ(d.dos.video_mode, 7);
    EXPECT_EQ(d.dos.rows, 43);
    // The attribute was given as a string with a 0x prefix, which JSON numbers do not have.
    EXPECT_EQ(d.dos.start_attribute, 0x1F);
}

TEST(MachineFile, UnknownTrueVersionLeavesTheCallUnknown) {
    // The word "unknown" is accepted in place of a version and leaves the optional without a
    // value.
    auto d = pcsim::parse_machine_file(R"({"dos": {"true_version": "unknown"}})", "m.json", ".");
    EXPECT_FALSE(d.dos.true_version.has_value());
}

TEST(MachineFile, ShellNameAndEnvironmentTakeAnyByteAsOneCharacter) {
    // "\u00CD" is the byte CDh, not its two UTF-8 bytes: eight of them still fit the block name.
    auto d = pcsim::parse_machine_file(
        R"({"dos": {"shell_name": "\u00CD\u0000SHELL\u00FF", "environment": ["N\u00C9=\u00E9"]}})", "m.json", ".");
    // The length is passed because the name has a zero byte in second place, where a plain C
    // string would end: CDh, 0, the five letters of SHELL and FFh make 8.
    EXPECT_EQ(d.dos.shell_name, std::string("\xCD\0SHELL\xFF", 8));
    ASSERT_EQ(d.dos.environment.size(), 1u);
    EXPECT_EQ(d.dos.environment[0].first, "N\xC9");
    EXPECT_EQ(d.dos.environment[0].second, "\xE9");
}

struct bad_case {
    const char* name;
    const char* json;
    // The start of the expected message, not the whole of it. A row can therefore stop in the
    // middle of a list, as "allowed: version," does, and need not change when the rest of that
    // list does.
    const char* message;
};
void PrintTo(const bad_case& c, std::ostream* os) { *os << "machine file " << testing::PrintToString(c.json); }

const bad_case BAD[] = {
    {"not_json", "{", "m.json: line 1, column 2: not valid JSON: the file ends before the JSON does"},
    {"unknown_section", R"({"floppy": {}})", "m.json: floppy: unknown section; allowed: description, notes, dos, video"},
    {"notes_not_a_list", R"({"notes": "imported"})", "m.json: notes: not a list; allowed: a list of strings"},
    {"note_not_a_string", R"({"notes": ["ok", 1]})", "m.json: notes[1]: not a string; allowed: a list of strings"},
    {"unknown_dos_field", R"({"dos": {"verison": "5.00"}})", "m.json: dos.verison: unknown field; allowed: version,"},
    {"version_not_m_mm", R"({"dos": {"version": "5.5"}})", "m.json: dos.version: not a version (5.5)"},
    {"version_not_string", R"({"dos": {"version": 5}})", "m.json: dos.version: not a string"},
    {"buffers_none", R"({"dos": {"buffers": 0}})", "m.json: dos.buffers: out of range (0); allowed: 1 to 99"},
    {"buffers_more_than_dos_takes", R"({"dos": {"buffers": 100}})", "m.json: dos.buffers: out of range (100)"},
    {"rows_out_of_range", R"({"video": {"rows": 30}})", "m.json: video.rows: not a row count; allowed: 25, 43 or 50"},
    {"mode_not_text", R"({"video": {"mode": 4}})", "m.json: video.mode: not a text mode"},
    {"attribute_too_big", R"({"video": {"attribute": 256}})", "m.json: video.attribute: out of range (256)"},
    {"environment_without_name", R"({"dos": {"environment": ["=x"]}})", "m.json: dos.environment[0]: no NAME="},
    {"shell_name_too_long", R"({"dos": {"shell_name": "ABCDEFGHI"}})", "m.json: dos.shell_name: too long: 9 bytes"},
    {"shell_name_not_bytes", R"({"dos": {"shell_name": "\u0100"}})", "m.json: dos.shell_name: character U+0100 is not a byte"},
    {"environment_with_zero_byte", R"({"dos": {"environment": ["A=x\u0000y"]}})",
     "m.json: dos.environment[0]: holds a zero byte"},
    {"file_path_not_8_3", R"({"dos": {"files": [{"path": "C:\\LONGFILENAME.TXT", "content": ""}]}})",
     "m.json: dos.files[0].path: not a full 8.3 path on C:"},
    {"file_with_both_sources", R"({"dos": {"files": [{"path": "C:\\A.TXT", "content": "", "source": "x"}]}})",
     "m.json: dos.files[0]: needs exactly one of content and source"},
    {"file_source_missing", R"({"dos": {"files": [{"path": "C:\\A.TXT", "source": "/nonexistent/a"}]}})",
     "m.json: dos.files[0].source: cannot read /nonexistent/a"},
};

// Mistakes made when a machine file is edited by hand: the line, the column and what is wrong, in words.
const bad_case NOT_JSON[] = {
    {"comma_before_a_closing_brace", "{\"dos\": {\"version\": \"5.00\",\n}}",
     "m.json: line 2, column 1: not valid JSON: a name in double quotes should come here, not '}'"},
    {"comma_missing_between_fields", "{\"dos\": {}\n \"video\": {}}",
     "m.json: line 2, column 2: not valid JSON: a ',' or '}' should come here, not a string"},
    {"comma_missing_in_a_list", "{\"notes\": [\"a\" \"b\"]}",
     "m.json: line 1, column 16: not valid JSON: a ',' or ']' should come here, not a string"},
    {"colon_missing", "{\"video\" {}}",
     "m.json: line 1, column 10: not valid JSON: a ':' should come here, not '{'"},
    {"name_in_single_quotes", "{'dos': {}}",
     "m.json: line 1, column 2: not valid JSON: a word JSON does not know: names and texts need double quotes, "
     "and true, false and null are the only bare words (JSON has no comments)"},
    {"text_after_the_object", "{}\n}",
     "m.json: line 2, column 1: not valid JSON: the end of the file (the text goes on after the last '}') should "
     "come here, not '}'"},
    {"line_break_inside_a_string", "{\"description\": \"two\nlines\"}",
     "m.json: line 1, column 21: not valid JSON: in a string: control character U+000A (LF) must be escaped to "
     "\\u000A or \\n"},
    {"number_too_large", "{\"video\":\n  {\"rows\": 1e400}}",
     "m.json: line 2, column 12: not valid JSON: the number 1e400 is too large"},
    {"empty_file", "", "m.json: line 1, column 1: not valid JSON: the file is empty"},
};

class BadMachineFile : public testing::TestWithParam<bad_case> {};

// Passes only when a machine_file_error is thrown. FAIL catches a text that was accepted, and an
// exception of another type gets past the catch and is reported by gtest as a failure.
TEST_P(BadMachineFile, IsRefusedNamingFileAndField) {
    try {
        pcsim::parse_machine_file(GetParam().json, "m.json", ".");
        FAIL() << "accepted";
    } catch (const pcsim::machine_file_error& e) {
        // rfind with position 0 can match only at the very start, so this is a prefix test; 0u is
        // the position of the match. The message thus has to begin with the file name and the
        // field or line.
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().message, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadMachineFile, testing::ValuesIn(BAD),
                         row_name());
// The same test body runs over both tables; the different first argument keeps the two
// instantiations apart.
INSTANTIATE_TEST_SUITE_P(NotJson, BadMachineFile, testing::ValuesIn(NOT_JSON),
                         row_name());

// Hostile machine files, made here: nesting far past any field, texts of megabytes, numbers past a double.
constexpr size_t DEEP = 50000;
// Also the number of nines in huge_number_in_rows, a value far past the largest double, about
// 1.8e308.
constexpr size_t HUGE_TEXT = 10'000'000;
// A refusal is one line that a person can read; every part of it stays short.
constexpr size_t SHORT_LINE = 1024;

// The brackets are balanced, as in [[]] for 2, so the text is valid JSON and can be refused only
// for its depth or its type, not for its syntax.
std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }
std::string huge_text() { return std::string(HUGE_TEXT, 'x'); }
// Takes a whole "name": value pair as raw JSON text and puts it into the first host, so errors
// about it are named usb_host.hosts[0]. The closing part ends the host, the list, the section and
// the file's object, in that order.
std::string usb_host_with(const std::string& host_field) {
    return R"({"usb_host": {"hosts": [{"index": 0, "type": "UHCI", )" + host_field + "}]}}";
}
// Wraps the field in a device and passes the finished devices list on as the host's field, so the
// field lies two levels deeper than one given to usb_host_with.
std::string usb_device_with(const std::string& device_field) {
    return usb_host_with(R"("devices": [{"address": 1, )" + device_field + "}]");
}
// The four closing braces match the four opened before the field: the file's object,
// printer_driver, ports and LPT1.
std::string printer_port_with(const std::string& port_field) {
    return R"({"printer_driver": {"ports": {"LPT1": {)" + port_field + "}}}}";
}

struct hostile_case {
    const char* name;
    // A function rather than a string, so a text of megabytes is built when its row runs and is
    // not kept in the table. Rows with a fixed text wrap it in std::string, because a lambda
    // returning const char* does not convert to this pointer type.
    std::string (*text)();
    // The start of the expected message. Rows for syntax errors stop after "column ", which leaves
    // the position itself unchecked.
    const char* message;
};

// The deep rows put the same nesting into different fields and expect "(file)" in place of a field
// name, while 20 levels stay within the bound and get as far as the check of irq. Numbers divide
// in a similar way: 1e400 is refused with a line and column, but 18446744073709551615, which is
// 2^64 - 1, is still read as an integer and refused by the range of rows.
const hostile_case HOSTILE[] = {
    {"deep_irq", [] { return usb_host_with(R"("irq": )" + nested(DEEP)); }, "m.json: (file): nested deeper than"},
    {"deep_pci", [] { return usb_host_with(R"("pci": )" + nested(DEEP)); }, "m.json: (file): nested deeper than"},
    {"deep_type", [] { return R"({"usb_host": {"hosts": [{"index": 0, "type": )" + nested(DEEP) + "}]}}"; },
     "m.json: (file): nested deeper than"},
    {"deep_hub", [] { return usb_device_with(R"("hub": )" + nested(DEEP)); }, "m.json: (file): nested deeper than"},
    {"deep_iq_reply",
     [] { return printer_port_with(R"("attached": {"kind": "epson", "iq_reply": )" + nested(DEEP) + "}"); },
     "m.json: (file): nested deeper than"},
    {"deep_kind", [] { return printer_port_with(R"("attached": {"kind": )" + nested(DEEP) + "}"); },
     "m.json: (file): nested deeper than"},
    {"deep_served", [] { return printer_port_with(R"("served": )" + nested(DEEP)); },
     "m.json: (file): nested deeper than"},
    {"deep_description", [] { return R"({"description": )" + nested(DEEP) + "}"; },
     "m.json: (file): nested deeper than"},
    {"nesting_within_the_bound_quoted_short", [] { return usb_host_with(R"("irq": )" + nested(20)); },
     "m.json: usb_host.hosts[0].irq: not a number: [[[[[[[[[["},
    {"huge_string_in_irq", [] { return usb_host_with(R"("irq": ")" + huge_text() + R"(")"); },
     R"(m.json: usb_host.hosts[0].irq: "xxxxxxxxxx)"},
    {"huge_string_in_kind", [] { return printer_port_with(R"("attached": {"kind": ")" + huge_text() + R"("})"); },
     R"(m.json: printer_driver.ports.LPT1.attached.kind: unknown value "xxxxxxxxxx)"},
    {"huge_string_in_rows", [] { return R"({"video": {"rows": ")" + huge_text() + R"("}})"; },
     "m.json: video.rows: not a whole number"},
    {"huge_string_in_version", [] { return R"({"dos": {"version": ")" + huge_text() + R"("}})"; },
     "m.json: dos.version: not a version (xxxxxxxxxx"},
    {"longest_environment_string_without_name",
     [] { return R"({"dos": {"environment": [")" + std::string(0x7FFF, 'x') + R"("]}})"; },
     R"(m.json: dos.environment[0]: no NAME= in "xxxxxxxxxx)"},
    {"huge_field_name", [] { return R"({"dos": {")" + huge_text() + R"(": 1}})"; }, "m.json: dos.xxxxxxxxxx"},
    {"huge_token_in_a_syntax_error", [] { return R"({"dos": ")" + huge_text() + "\x01\"}"; },
     "m.json: line 1, column "},
    {"number_beyond_a_double_in_rows", [] { return std::string(R"({"video": {"rows": 1e400}})"); },
     "m.json: line 1, column "},
    {"number_beyond_a_double_in_irq", [] { return usb_host_with(R"("irq": -1e400)"); },
     "m.json: line 1, column "},
    {"huge_number_in_rows", [] { return R"({"video": {"rows": )" + std::string(HUGE_TEXT, '9') + "}}"; },
     "m.json: line 1, column "},
    {"integer_beyond_64_bits_in_rows", [] { return std::string(R"({"video": {"rows": 18446744073709551615}})"); },
     "m.json: video.rows: out of range (18446744073709551615)"},
    {"line_break_in_a_field_name", [] { return std::string(R"({"dos": {"ver\nsion": "5.00"}})"); },
     R"(m.json: dos.ver\x0Asion: unknown field)"},
    {"file_source_is_a_folder",
     [] { return std::string(R"({"dos": {"files": [{"path": "C:\\A.TXT", "source": "/"}]}})"); },
     "m.json: dos.files[0].source: / is not a regular file"},
    {"file_source_is_an_endless_device",
     [] { return std::string(R"({"dos": {"files": [{"path": "C:\\A.COM", "source": "/dev/zero"}]}})"); },
     "m.json: dos.files[0].source: /dev/zero is not a regular file"},
    {"drive_c_folder_missing", [] { return std::string(R"({"dos": {"drive_c": "/nonexistent/drive"}})"); },
     "m.json: dos.drive_c: no folder /nonexistent/drive"},
};

// The texts are megabytes: a failure shows the message the row expects.
void PrintTo(const hostile_case& c, std::ostream* os) { *os << "refused as " << testing::PrintToString(c.message); }

class HostileMachineFile : public testing::TestWithParam<hostile_case> {};

// Checks the form of the refusal as well as its start. A parser that recursed without a bound
// could run out of stack on the deep rows, which would end the whole test program and not just one
// row.
TEST_P(HostileMachineFile, OneShortLine) {
    try {
        pcsim::parse_machine_file(GetParam().text(), "m.json", ".");
        FAIL() << "accepted";
    } catch (const pcsim::machine_file_error& e) {
        const std::string message = e.what();
        // The failure output uses this cut copy, so a message that wrongly quotes a huge text in
        // full does not flood the log.
        const std::string shown = message.substr(0, SHORT_LINE);
        EXPECT_EQ(message.rfind(GetParam().message, 0), 0u) << shown;
        // Text quoted from the file must not bring its own line breaks along: the line feed in the
        // field name "ver\nsion" has to appear as the four characters \x0A.
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << shown;
        // Counts the whole message and not the cut copy, so a field name of ten million characters
        // has to be shortened before it is quoted.
        EXPECT_LE(message.size(), SHORT_LINE) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileMachineFile, testing::ValuesIn(HOSTILE),
                         row_name());

}  // namespace
