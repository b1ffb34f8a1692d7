// Machine-file sections with one wrong field are refused, naming the field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/usb_bus_config.h"
#include "tests/unit/row_name.h"

namespace {

using namespace pcsim::devices;

// One table row: `section` is a whole machine-file section as JSON text, and `field` is the path
// that the refusal must carry. Both test tables of single wrong fields use this type.
struct bad_case {
    const char* name;
    const char* section;
    const char* field;
};
// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of `bad_case`. A failing row then shows its JSON text instead of the struct's raw bytes.
void PrintTo(const bad_case& c, std::ostream* os) { *os << c.section; }

// The reader is a template parameter because the section readers need not share a return type;
// whatever `read` returns is dropped.
template <typename Reader>
void expect_refused(const bad_case& c, Reader read) {
    // Parsing stands inside the try, but only config_error is caught. A typing mistake in a row's
    // JSON throws the JSON library's own parse error, which leaves this function and fails the
    // test rather than passing as a refusal.
    try {
        read(nlohmann::json::parse(c.section));
        // Reached only when the reader throws nothing. ADD_FAILURE records the failure and does
        // not throw, so the handler below is not entered.
        ADD_FAILURE() << "accepted: " << c.section;
    } catch (const config_error& e) {
        // The whole path is compared, so a section that is refused because of some other field
        // fails here too.
        EXPECT_EQ(e.field, c.field) << c.section << "\n  " << e.what();
        // Naming the field is not enough: the error must also carry some text in `allowed`.
        EXPECT_FALSE(e.allowed.empty()) << c.section;
    }
}

// Each reader has its own fixture class, because a TEST_P body runs for every row instantiated on
// its fixture and this body fixes the reader. The separate names also let both instantiations use
// the prefix Table.
class MachineFileUsbField : public testing::TestWithParam<bad_case> {};

TEST_P(MachineFileUsbField, IsRefusedByItsPath) { expect_refused(GetParam(), read_usb_bus); }

// Paths count list places from 0 and join names with dots. A duplicate is blamed on its later
// occurrence: two hosts with index 0 give hosts[1].index, not hosts[0].index. A missing field is
// named by the path it would have had. Numeric rows mostly stand just outside a limit, such as 256
// for irq or 0 and 128 for a device address, so widening a range in the reader makes its row fail.
INSTANTIATE_TEST_SUITE_P(Table, MachineFileUsbField, testing::Values(
    bad_case{"hostz_misspelt", R"({"hostz": []})", "hostz"},
    bad_case{"hosts_not_a_list", R"({"hosts": {}})", "hosts"},
    bad_case{"host_index_16", R"({"hosts": [{"index": 16, "type": "UHCI"}]})", "hosts[0].index"},
    bad_case{"host_index_missing", R"({"hosts": [{"type": "UHCI"}]})", "hosts[0].index"},
    bad_case{"host_type_unknown_name", R"({"hosts": [{"index": 0, "type": "XHCI"}]})", "hosts[0].type"},
    bad_case{"host_type_16", R"({"hosts": [{"index": 0, "type": 16}]})", "hosts[0].type"},
    bad_case{"host_index_twice", R"({"hosts": [{"index": 0, "type": 1}, {"index": 0, "type": 3}]})", "hosts[1].index"},
    bad_case{"host_irq_256", R"({"hosts": [{"index": 0, "type": 1, "irq": 256}]})", "hosts[0].irq"},
    bad_case{"host_pci_vendor_a_text", R"({"hosts": [{"index": 0, "type": 1, "pci_vendor": "8086"}]})", "hosts[0].pci_vendor"},
    bad_case{"host_pci_vendor_negative", R"({"hosts": [{"index": 0, "type": 1, "pci_vendor": -1}]})", "hosts[0].pci_vendor"},
    bad_case{"host_pci_a_number", R"({"hosts": [{"index": 0, "type": 1, "pci": 1}]})", "hosts[0].pci"},
    bad_case{"device_address_0", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 0}]}]})", "hosts[0].devices[0].address"},
    bad_case{"device_address_128", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 128}]}]})", "hosts[0].devices[0].address"},
    bad_case{"device_address_twice", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2}, {"address": 2}]}]})", "hosts[0].devices[1].address"},
    bad_case{"device_usb_version_without_dot", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "usb_version": "2"}]}]})", "hosts[0].devices[0].usb_version"},
    bad_case{"device_usb_version_16_0", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "usb_version": "16.0"}]}]})", "hosts[0].devices[0].usb_version"},
    bad_case{"device_power_ma_65536", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "power_ma": 65536}]}]})", "hosts[0].devices[0].power_ma"},
    bad_case{"device_hub_without_port", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "hub": {"address": 1}}]}]})", "hosts[0].devices[0].hub.port"},
    bad_case{"device_reset_error_unknown_field", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "reset_error": {"stage": 1, "code": 2, "why": 3}}]}]})",
         "hosts[0].devices[0].reset_error.why"},
    bad_case{"setting_class_misspelt", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "interfaces": [{"number": 0, "settings": [{"setting": 0, "clas": 3}]}]}]}]})",
         "hosts[0].devices[0].interfaces[0].settings[0].clas"},
    bad_case{"setting_twice", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "interfaces": [{"number": 0, "settings": [{"setting": 1}, {"setting": 1}]}]}]}]})",
         "hosts[0].devices[0].interfaces[0].settings[1].setting"},
    bad_case{"interface_number_twice", R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "interfaces": [{"number": 0}, {"number": 0}]}]}]})",
         "hosts[0].devices[0].interfaces[1].number"},
    bad_case{"notification_handle_128", R"({"notification_table": [{"handle": 128, "notify_segment": 1, "notify_offset": 0}]})", "notification_table[0].handle"},
    bad_case{"notification_segment_missing", R"({"notification_table": [{"handle": 4, "notify_offset": 0}]})", "notification_table[0].notify_segment"},
    bad_case{"notification_handle_twice", R"({"notification_table": [{"handle": 4, "notify_segment": 1, "notify_offset": 0},
                                    {"handle": 4, "notify_segment": 1, "notify_offset": 0}]})", "notification_table[1].handle"},
    bad_case{"override_interface_of_a_device_call", R"({"overrides": [{"function": 66, "host": 0, "address": 2, "interface": 1, "ax": 1}]})", "overrides[0].interface"},
    bad_case{"override_without_a_register", R"({"overrides": [{"function": 66, "host": 0}]})", "overrides[0].ax"},
    bad_case{"installation_check_unknown_register", R"({"installation_check": {"ex": 1}})", "installation_check.ex"}), row_name());

class MachineFilePrinterField : public testing::TestWithParam<bad_case> {};

TEST_P(MachineFilePrinterField, IsRefusedByItsPath) { expect_refused(GetParam(), read_printer_driver); }

INSTANTIATE_TEST_SUITE_P(Table, MachineFilePrinterField, testing::Values(
    bad_case{"port_lpt0", R"({"ports": {"LPT0": {}}})", "ports.LPT0"},
    bad_case{"port_lpt10", R"({"ports": {"LPT10": {}}})", "ports.LPT10"},
    bad_case{"served_yes", R"({"ports": {"LPT1": {"served": "yes"}}})", "ports.LPT1.served"},
    bad_case{"dos_device_none", R"({"ports": {"LPT2": {"dos_device": "none"}}})", "ports.LPT2.dos_device"},
    bad_case{"status_256", R"({"ports": {"LPT1": {"status": 256}}})", "ports.LPT1.status"},
    bad_case{"attached_without_kind", R"({"ports": {"LPT1": {"attached": {"device_id": "MFG:HP;"}}}})", "ports.LPT1.attached.kind"},
    bad_case{"attached_kind_unknown", R"({"ports": {"LPT1": {"attached": {"kind": "hp"}}}})", "ports.LPT1.attached.kind"},
    bad_case{"device_id_beyond_latin_1", R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id": "caf\u0100;"}}}})", "ports.LPT1.attached.device_id"},
    bad_case{"device_id_a_number", R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id": 5}}}})", "ports.LPT1.attached.device_id"},
    bad_case{"device_id_only_with_a_length", R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id_length": 5}}}})", "ports.LPT1.attached.device_id_length"},
    bad_case{"device_id_only_with_iq_reply", R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "iq_reply": "IQ:;"}}}})", "ports.LPT1.attached.iq_reply"},
    bad_case{"after_reset_iq_misnamed", R"({"ports": {"LPT3": {"attached": {"kind": "epson", "after_reset": {"iq": "IQ:;"}}}}})", "ports.LPT3.attached.after_reset.iq"},
    bad_case{"device_id_ax_65536", R"({"ports": {"LPT3": {"attached": {"kind": "epson", "device_id_ax": 65536}}}})", "ports.LPT3.attached.device_id_ax"},
    bad_case{"installation_check_maybe", R"({"installation_check": "maybe"})", "installation_check"},
    bad_case{"installation_check_unknown_register", R"({"installation_check": {"ax": 0, "sx": 1}})", "installation_check.sx"},
    bad_case{"ports_misspelt", R"({"port": {}})", "port"}), row_name());

// Any value in any field: refused by the field's path in one short line, however deep or long.
constexpr size_t DEEP = 50000;
// Far longer than SHORT_LINE, so a message that quoted the value in full would break the length
// check.
constexpr size_t HUGE_TEXT = 10'000'000;
// Upper limit for the complete message in bytes, path included; exactly 1024 still passes.
constexpr size_t SHORT_LINE = 1024;

// Built level by level with moves: parsing or copying would itself walk all the levels.
nlohmann::json nested_arrays(size_t levels) {
    // This innermost empty array is already level 1, which is why the loop starts at 1:
    // nested_arrays(3) gives [[[]]]. Asking for 0 levels gives the same single array as asking for
    // 1.
    nlohmann::json value = nlohmann::json::array();
    for (size_t i = 1; i < levels; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

// A machine-file section's reader, its model thrown away.
using section_reader = void (*)(const nlohmann::json& section);
// These wrappers give both readers the one signature that `section_reader` can point to, so a
// single table can mix USB and printer rows.
void read_usb_section(const nlohmann::json& section) { read_usb_bus(section); }
void read_printer_section(const nlohmann::json& section) { read_printer_driver(section); }

// `pointer` and `field` name the same place in two notations: /hosts/0/irq is where the test
// writes, hosts[0].irq is what the error must say. Change them together.
struct placed_value_case {
    const char* name;
    section_reader read;
    const char* section;
    const char* pointer;   // where the value goes
    const char* field;
};
void PrintTo(const placed_value_case& c, std::ostream* os) { *os << c.pointer; }

// The value is taken by value and moved into place, so the deep array is not copied on its way
// into the section.
void expect_refused_in_one_short_line(const placed_value_case& c, nlohmann::json value) {
    nlohmann::json section = nlohmann::json::parse(c.section);
    // Indexing by a JSON pointer replaces a member that exists, such as /hosts/0/type, and creates
    // one that does not, such as /hosts/0/irq.
    section[nlohmann::json::json_pointer(c.pointer)] = std::move(value);
    try {
        c.read(section);
        ADD_FAILURE() << "accepted: " << c.pointer;
    } catch (const config_error& e) {
        const std::string message = e.what();
        // The message is cut before it is printed, so an overlong one does not flood the test log
        // with millions of characters.
        EXPECT_EQ(e.field, c.field) << message.substr(0, SHORT_LINE);
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << c.pointer;
        EXPECT_LE(message.size(), SHORT_LINE) << c.pointer;
    }
}

// The bases hold the parents that the pointers pass through: the device at address 1 is there so
// that /hosts/0/devices/0/hub lands inside an existing device.
const char* const HOST = R"({"hosts": [{"index": 0, "type": "UHCI", "devices": [{"address": 1}]}]})";
const char* const PORT = R"({"ports": {"LPT1": {"attached": {"kind": "epson"}}}})";

class MachineFileValue : public testing::TestWithParam<placed_value_case> {};

// The two values fail in different ways. A nested array has the wrong type for a field such as
// `type` or `kind`, but a huge text has the right type there and has to be refused for its content
// or length.
TEST_P(MachineFileValue, NestedOrHugeIsRefusedInOneShortLine) {
    expect_refused_in_one_short_line(GetParam(), nested_arrays(DEEP));
    expect_refused_in_one_short_line(GetParam(), std::string(HUGE_TEXT, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Table, MachineFileValue, testing::Values(
    placed_value_case{"usb_host_irq", read_usb_section, HOST, "/hosts/0/irq", "hosts[0].irq"},
    placed_value_case{"usb_host_pci", read_usb_section, HOST, "/hosts/0/pci", "hosts[0].pci"},
    placed_value_case{"usb_host_type", read_usb_section, HOST, "/hosts/0/type", "hosts[0].type"},
    placed_value_case{"usb_device_hub", read_usb_section, HOST, "/hosts/0/devices/0/hub", "hosts[0].devices[0].hub"},
    placed_value_case{"usb_device_usb_version", read_usb_section, HOST, "/hosts/0/devices/0/usb_version",
                      "hosts[0].devices[0].usb_version"},
    placed_value_case{"usb_device_vendor", read_usb_section, HOST, "/hosts/0/devices/0/vendor", "hosts[0].devices[0].vendor"},
    placed_value_case{"printer_attached_iq_reply", read_printer_section, PORT, "/ports/LPT1/attached/iq_reply",
                      "ports.LPT1.attached.iq_reply"},
    placed_value_case{"printer_attached_kind", read_printer_section, PORT, "/ports/LPT1/attached/kind", "ports.LPT1.attached.kind"},
    placed_value_case{"printer_served", read_printer_section, PORT, "/ports/LPT1/served", "ports.LPT1.served"},
    placed_value_case{"printer_status", read_printer_section, PORT, "/ports/LPT1/status", "ports.LPT1.status"},
    placed_value_case{"printer_installation_check", read_printer_section, PORT, "/installation_check", "installation_check"}),
    row_name());

// Here the field's name is huge, not its value, so the path itself has to be shortened in the
// message.
TEST(MachineFileUsb, AFieldWithAHugeNameIsRefusedInOneShortLine) {
    nlohmann::json section = nlohmann::json::parse(R"({"hosts": [{"index": 0, "type": "UHCI"}]})");
    section["hosts"][0][std::string(HUGE_TEXT, 'k')] = 1;
    try {
        read_usb_bus(section);
        ADD_FAILURE() << "accepted";
    } catch (const config_error& e) {
        // rfind with position 0 looks only at the start of the text, so the message must begin
        // with the path and at least ten characters of the name.
        EXPECT_EQ(std::string(e.what()).rfind("hosts[0].kkkkkkkkkk", 0), 0u);
        EXPECT_LE(std::string(e.what()).size(), SHORT_LINE);
    }
}

TEST(MachineFileBytes, LatinOneCharactersAreBytesAndZeroBytesSurvive) {
    const auto bytes = read_bytes(nlohmann::json::parse(R"("\u0000IQ:\u00ff;")"), "x", 16);
    const std::vector<uint8_t> expected = {0x00, 'I', 'Q', ':', 0xFF, ';'};
    EXPECT_EQ(bytes, expected);
}

}  // namespace
