// Machine-file sections with one wrong field are refused, naming the field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/usb_bus_config.h"

namespace {

using namespace pcsim::devices;

// Feeds the USB and printer section readers JSON with a fault in a known place and checks that
// each throws config_error with that field's path. Tables of bad_case pair a section's text with
// the expected path, and expect_refused parses, reads and compares. A second group builds values
// too deep or too long to write out, places them by JSON pointer, and also checks that the message
// is one line of at most SHORT_LINE bytes. The readers are passed as parameters, so both sections
// share the helpers. The last test turns from refusals to the bytes that read_bytes makes of a
// string.
struct bad_case {
    const char* section;
    const char* field;
};

// Reader is deduced, so read_usb_bus and read_printer_driver go through one check although they
// return different types; the result is dropped.
template <typename Reader>
void expect_refused(const bad_case& c, Reader read) {
    try {
        // A slip in a table's JSON throws nlohmann's own parse_error, which the handler below does
        // not catch, so it fails the test instead of passing for a refusal.
        read(nlohmann::json::parse(c.section));
        ADD_FAILURE() << "accepted: " << c.section;
    } catch (const config_error& e) {
        // The whole path must match, so a section refused for some other field fails here too.
        EXPECT_EQ(e.field, c.field) << c.section << "\n  " << e.what();
        EXPECT_FALSE(e.allowed.empty()) << c.section;
    }
}

// List positions in a path count from 0 and are not the index values in the entries: two hosts
// that both have index 0 are refused at hosts[1].index, the later entry. A missing field is
// reported under the path it would have had, as with hosts[0].index for a host that has only a
// type.
TEST(MachineFileUsb, AWrongFieldIsRefusedByItsPath) {
    // Several rows use the first number past a range: index 16, irq 256, address 128, power_ma
    // 65536. A row needs its other fields valid, or the reader may stop at one of those first and
    // name a different path.
    const bad_case cases[] = {
        {R"({"hostz": []})", "hostz"},
        {R"({"hosts": {}})", "hosts"},
        {R"({"hosts": [{"index": 16, "type": "UHCI"}]})", "hosts[0].index"},
        {R"({"hosts": [{"type": "UHCI"}]})", "hosts[0].index"},
        {R"({"hosts": [{"index": 0, "type": "XHCI"}]})", "hosts[0].type"},
        {R"({"hosts": [{"index": 0, "type": 16}]})", "hosts[0].type"},
        {R"({"hosts": [{"index": 0, "type": 1}, {"index": 0, "type": 3}]})", "hosts[1].index"},
        {R"({"hosts": [{"index": 0, "type": 1, "irq": 256}]})", "hosts[0].irq"},
        {R"({"hosts": [{"index": 0, "type": 1, "pci_vendor": "8086"}]})", "hosts[0].pci_vendor"},
        {R"({"hosts": [{"index": 0, "type": 1, "pci_vendor": -1}]})", "hosts[0].pci_vendor"},
        {R"({"hosts": [{"index": 0, "type": 1, "pci": 1}]})", "hosts[0].pci"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 0}]}]})", "hosts[0].devices[0].address"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 128}]}]})", "hosts[0].devices[0].address"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2}, {"address": 2}]}]})", "hosts[0].devices[1].address"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "usb_version": "2"}]}]})", "hosts[0].devices[0].usb_version"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "usb_version": "16.0"}]}]})", "hosts[0].devices[0].usb_version"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "power_ma": 65536}]}]})", "hosts[0].devices[0].power_ma"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "hub": {"address": 1}}]}]})", "hosts[0].devices[0].hub.port"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "reset_error": {"stage": 1, "code": 2, "why": 3}}]}]})",
         "hosts[0].devices[0].reset_error.why"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "interfaces": [{"number": 0, "settings": [{"setting": 0, "clas": 3}]}]}]}]})",
         "hosts[0].devices[0].interfaces[0].settings[0].clas"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "interfaces": [{"number": 0, "settings": [{"setting": 1}, {"setting": 1}]}]}]}]})",
         "hosts[0].devices[0].interfaces[0].settings[1].setting"},
        {R"({"hosts": [{"index": 0, "type": 1, "devices": [{"address": 2, "interfaces": [{"number": 0}, {"number": 0}]}]}]})",
         "hosts[0].devices[0].interfaces[1].number"},
        {R"({"notification_table": [{"handle": 128, "notify_segment": 1, "notify_offset": 0}]})", "notification_table[0].handle"},
        {R"({"notification_table": [{"handle": 4, "notify_offset": 0}]})", "notification_table[0].notify_segment"},
        {R"({"notification_table": [{"handle": 4, "notify_segment": 1, "notify_offset": 0},
                                    {"handle": 4, "notify_segment": 1, "notify_offset": 0}]})", "notification_table[1].handle"},
        {R"({"overrides": [{"function": 66, "host": 0, "address": 2, "interface": 1, "ax": 1}]})", "overrides[0].interface"},
        {R"({"overrides": [{"function": 66, "host": 0}]})", "overrides[0].ax"},
        {R"({"installation_check": {"ex": 1}})", "installation_check.ex"},
    };
    // The checks are non-fatal and print the section, so one run shows each row that went wrong.
    for (const bad_case& c : cases) expect_refused(c, read_usb_bus);
}

// Ports are keyed by name, so their paths carry the name where the USB lists carry a position.
TEST(MachineFilePrinter, AWrongFieldIsRefusedByItsPath) {
    const bad_case cases[] = {
        {R"({"ports": {"LPT0": {}}})", "ports.LPT0"},
        {R"({"ports": {"LPT10": {}}})", "ports.LPT10"},
        {R"({"ports": {"LPT1": {"served": "yes"}}})", "ports.LPT1.served"},
        {R"({"ports": {"LPT2": {"dos_device": "none"}}})", "ports.LPT2.dos_device"},
        {R"({"ports": {"LPT1": {"status": 256}}})", "ports.LPT1.status"},
        {R"({"ports": {"LPT1": {"attached": {"device_id": "MFG:HP;"}}}})", "ports.LPT1.attached.kind"},
        {R"({"ports": {"LPT1": {"attached": {"kind": "hp"}}}})", "ports.LPT1.attached.kind"},
        {R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id": "caf\u0100;"}}}})", "ports.LPT1.attached.device_id"},
        {R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id": 5}}}})", "ports.LPT1.attached.device_id"},
        {R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id_length": 5}}}})", "ports.LPT1.attached.device_id_length"},
        {R"({"ports": {"LPT1": {"attached": {"kind": "device_id_only", "iq_reply": "IQ:;"}}}})", "ports.LPT1.attached.iq_reply"},
        {R"({"ports": {"LPT3": {"attached": {"kind": "epson", "after_reset": {"iq": "IQ:;"}}}}})", "ports.LPT3.attached.after_reset.iq"},
        {R"({"ports": {"LPT3": {"attached": {"kind": "epson", "device_id_ax": 65536}}}})", "ports.LPT3.attached.device_id_ax"},
        {R"({"installation_check": "maybe"})", "installation_check"},
        {R"({"installation_check": {"ax": 0, "sx": 1}})", "installation_check.sx"},
        {R"({"port": {}})", "port"},
    };
    for (const bad_case& c : cases) expect_refused(c, read_printer_driver);
}

// Any value in any field: refused by the field's path in one short line, however deep or long.
constexpr size_t DEEP = 50000;
// Far beyond SHORT_LINE, so a message that quotes the value whole cannot pass.
constexpr size_t HUGE_TEXT = 10'000'000;
// Counts the bytes of the whole message, the field's path included.
constexpr size_t SHORT_LINE = 1024;

// Built level by level with moves: parsing or copying would itself walk all the levels.
nlohmann::json nested_arrays(size_t levels) {
    nlohmann::json value = nlohmann::json::array();
    // Starts at 1 because the innermost empty array is already a level: levels = 3 gives [[[]]].
    for (size_t i = 1; i < levels; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        // The move hands over the inner tree in constant time; value is left moved-from and gets
        // the new outer array on the next line.
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

// pointer and field name the same place in two notations, such as /hosts/0/devices/0/hub and
// hosts[0].devices[0].hub, and must be kept in step.
struct placed_value_case {
    const char* section;
    const char* pointer;   // where the value goes
    const char* field;
};

template <typename Reader>
void expect_refused_in_one_short_line(const placed_value_case& c, nlohmann::json value, Reader read) {
    nlohmann::json section = nlohmann::json::parse(c.section);
    // Indexing by pointer creates the last member when the section lacks it, as with irq, and
    // replaces it when present, as with type. The move avoids a copy that would walk all the
    // levels.
    section[nlohmann::json::json_pointer(c.pointer)] = std::move(value);
    try {
        read(section);
        ADD_FAILURE() << "accepted: " << c.pointer;
    } catch (const config_error& e) {
        const std::string message = e.what();
        // The message is cut for the log, since a failing one could hold ten million characters.
        EXPECT_EQ(e.field, c.field) << message.substr(0, SHORT_LINE);
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << c.pointer;
        EXPECT_LE(message.size(), SHORT_LINE) << c.pointer;
    }
}

TEST(MachineFileUsb, ANestedOrHugeValueIsRefusedInOneShortLine) {
    // The device is there so that the pointers under /devices/0 have an object to add their member
    // to.
    const char* host = R"({"hosts": [{"index": 0, "type": "UHCI", "devices": [{"address": 1}]}]})";
    const placed_value_case cases[] = {
        {host, "/hosts/0/irq", "hosts[0].irq"},
        {host, "/hosts/0/pci", "hosts[0].pci"},
        {host, "/hosts/0/type", "hosts[0].type"},
        {host, "/hosts/0/devices/0/hub", "hosts[0].devices[0].hub"},
        {host, "/hosts/0/devices/0/usb_version", "hosts[0].devices[0].usb_version"},
        {host, "/hosts/0/devices/0/vendor", "hosts[0].devices[0].vendor"},
    };
    for (const placed_value_case& c : cases) {
        // Code that goes one call deeper per level, as dump() does, risks running out of stack
        // here, so this also tests that the refusal gets by without it.
        expect_refused_in_one_short_line(c, nested_arrays(DEEP), read_usb_bus);
        // For type, text is the right kind of JSON value, as UHCI shows, so the refusal rests on
        // its content.
        expect_refused_in_one_short_line(c, std::string(HUGE_TEXT, 'x'), read_usb_bus);
    }
}

TEST(MachineFilePrinter, ANestedOrHugeValueIsRefusedInOneShortLine) {
    // The kind is given because an attached printer without one is refused at attached.kind, which
    // would hide the iq_reply case.
    const char* port = R"({"ports": {"LPT1": {"attached": {"kind": "epson"}}}})";
    const placed_value_case cases[] = {
        {port, "/ports/LPT1/attached/iq_reply", "ports.LPT1.attached.iq_reply"},
        {port, "/ports/LPT1/attached/kind", "ports.LPT1.attached.kind"},
        {port, "/ports/LPT1/served", "ports.LPT1.served"},
        {port, "/ports/LPT1/status", "ports.LPT1.status"},
        {port, "/installation_check", "installation_check"},
    };
    for (const placed_value_case& c : cases) {
        expect_refused_in_one_short_line(c, nested_arrays(DEEP), read_printer_driver);
        expect_refused_in_one_short_line(c, std::string(HUGE_TEXT, 'x'), read_printer_driver);
    }
}

// Here the path itself is the long part, so the field is not compared whole; only the start and
// size of the message are.
TEST(MachineFileUsb, AFieldWithAHugeNameIsRefusedInOneShortLine) {
    nlohmann::json section = nlohmann::json::parse(R"({"hosts": [{"index": 0, "type": "UHCI"}]})");
    section["hosts"][0][std::string(HUGE_TEXT, 'k')] = 1;
    try {
        read_usb_bus(section);
        ADD_FAILURE() << "accepted";
    } catch (const config_error& e) {
        // With position 0, rfind matches only at the very start. Ten k's show that the unknown
        // name is quoted, while the place where it is cut stays open.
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
