// The USB bus model: each driver function's registers, the table copy, overrides and refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pcsim/devices/usb_bus.h"
#include "pcsim/devices/usb_bus_config.h"
#include "tests/unit/row_name.h"

namespace {

using namespace pcsim::devices;

// One host with a root hub, a low-speed device with a reset error on hub port 2, a device being
// enumerated, and a composite device whose interface 0 lacks alternate setting 1.
const char* const BUS = R"({
  "hosts": [{"index": 3, "type": "OHCI", "pci": true, "irq": 9, "root_ports": 4,
             "pci_vendor": "0x1033", "pci_device": "0x0035",
    "devices": [
      {"address": 1, "class": 9, "usb_version": "1.1", "power_flag": true, "configuration": 1,
       "interfaces": [{"number": 0, "settings": [{"setting": 0, "class": 9}]}]},
      {"address": 5, "vendor": "0x046D", "product": "0xC00E", "class": 0, "subclass": 0, "protocol": 0,
       "usb_version": "1.10", "low_speed": true, "hub": {"address": 1, "port": 2}, "power_ma": 100,
       "configuration": 2, "wakeup_capable": true, "test_mode": true, "reset_error": {"stage": 3, "code": "0x0102"},
       "interfaces": [{"number": 0, "settings": [{"setting": 0, "class": 3, "subclass": 1, "protocol": 2, "active": true}]}]},
      {"address": 6, "enumerating": true, "vendor": "0x1234"},
      {"address": 127, "vendor": "0x046D", "product": "0x0825", "class": "0xEF", "subclass": 2, "protocol": 1,
       "usb_version": "2.0", "power_ma": 500, "wakeup_enabled": true,
       "interfaces": [{"number": 0, "settings": [{"setting": 0, "class": 14, "subclass": 1},
                                                 {"setting": 2, "class": 14, "subclass": 1, "owned": true}]},
                      {"number": 1, "settings": [{"setting": 0, "class": 14, "subclass": 2, "protocol": 0, "active": true, "owned": true}]}]}
    ]}],
  "notification_table": [
    {"handle": 0, "vendor": "0x04B8", "product": "0x0005", "device_class": 0, "interface_class": 7,
     "interface_subclass": 1, "interface_protocol": 2, "packet_id": "0xBEEF", "notify_segment": "0x1A2B", "notify_offset": "0x0100"},
    {"handle": 127, "vendor": "0xFFFF", "notify_segment": 0, "notify_offset": "0x1234"}
  ]
})";

usb_bus bus_fixture() { return read_usb_bus(nlohmann::json::parse(BUS)); }

usb_request_block block(uint8_t function, uint8_t host, uint8_t address = 0, uint8_t interface = 0, uint8_t setting = 0) {
    // The braces zero every field, so buffer_length stays 0 unless a test sets it, as those for
    // the table copy do.
    usb_request_block b{};
    b.function = function;
    b.host = host;
    b.address = address;
    b.interface = interface;
    b.setting = setting;
    return b;
}

struct call_case {
    const char* name;
    usb_request_block in;
    usb_registers out;
};
void PrintTo(const call_case& c, std::ostream* os) { *os << c.name; }

class UsbBusFunction : public testing::TestWithParam<call_case> {};

// In the refused rows BX, CX and DX have to be 0 as well, so an error never comes with part of an
// answer. None of these functions fills the caller's buffer, hence a copy length of 0 throughout.
TEST_P(UsbBusFunction, RegistersAsInItsTable) {
    const usb_answer a = usb_call(bus_fixture(), GetParam().in);
    EXPECT_EQ(a.regs.ax, GetParam().out.ax);
    EXPECT_EQ(a.regs.bx, GetParam().out.bx);
    EXPECT_EQ(a.regs.cx, GetParam().out.cx);
    EXPECT_EQ(a.regs.dx, GetParam().out.dx);
    EXPECT_EQ(a.copy_length, 0);
}

// For an interface BX holds the class low and the subclass high, CL the protocol, and CH has bit 0
// for active and bit 1 for owned: on device 127, setting 2 of interface 0 is only owned and gives
// 2, while interface 1 is both and gives 3. A version takes four bits for each part, so "1.10"
// gives 0x1A and "2.0" gives 0x20. The low byte of the status BX is the configuration; devices 6
// and 127 leave it out and report 1.
INSTANTIATE_TEST_SUITE_P(Table, UsbBusFunction, testing::Values(
    // type 2 and PCI bit, CL irq, CH ports
    call_case{"host_info_type_pci_irq_and_ports", block(2, 3), {0, 0x0012, 0x0409, 0}},
    call_case{"host_info_of_an_unknown_host", block(2, 0), {USB_ERR_NO_HOST, 0, 0, 0}},
    call_case{"host_pci_ids", block(3, 3), {0, 0x1033, 0x0035, 0}},
    call_case{"host_pci_ids_of_an_unknown_host", block(3, 15), {USB_ERR_NO_HOST, 0, 0, 0}},
    call_case{"status_of_the_root_hub", block(67, 3, 1), {0, 0x0001, 0, 0}},
    // flags 11 and 9, reset error stage in CL, code in DX
    call_case{"status_flags_and_reset_error", block(67, 3, 5), {0, 0x0B02, 0x0003, 0x0102}},
    call_case{"status_enumerating_sets_bit_15", block(67, 3, 6), {0, 0x8001, 0, 0}},
    call_case{"status_flag_10", block(67, 3, 127), {0, 0x0401, 0, 0}},
    call_case{"status_of_a_free_address", block(67, 3, 2), {USB_ERR_NO_DEVICE, 0, 0, 0}},
    call_case{"status_of_address_0", block(67, 3, 0), {USB_ERR_NO_DEVICE, 0, 0, 0}},
    call_case{"status_of_address_128", block(67, 3, 128), {USB_ERR_NO_DEVICE, 0, 0, 0}},
    call_case{"ids", block(66, 3, 5), {0, 0x046D, 0xC00E, 0}},
    call_case{"ids_of_a_device_being_enumerated", block(66, 3, 6), {USB_ERR_ENUMERATING, 0, 0, 0}},
    // BL BH CL, version in CH, low speed in DX
    call_case{"class_version_and_low_speed", block(65, 3, 5), {0, 0x0000, 0x1A00, 1}},
    call_case{"class_of_a_composite_2_0_device", block(65, 3, 127), {0, 0x02EF, 0x2001, 0}},
    // BL address, BH port
    call_case{"hub_address_and_port", block(33, 3, 5), {0, 0x0201, 0, 0}},
    call_case{"hub_none_is_0ffh", block(33, 3, 1), {0, 0x00FF, 0, 0}},
    // mA in BX, flag in CX bit 0
    call_case{"power_and_its_flag", block(49, 3, 1), {0, 0, 1, 0}},
    call_case{"power_of_a_bus_powered_device", block(49, 3, 127), {0, 500, 0, 0}},
    call_case{"interface_0_setting_0_active", block(113, 3, 5, 0, 0), {0, 0x0103, 0x0102, 0}},
    call_case{"interface_0_setting_2_owned", block(113, 3, 127, 0, 2), {0, 0x010E, 0x0200, 0}},
    call_case{"interface_0_setting_1_missing", block(113, 3, 127, 0, 1), {USB_ERR_NO_INTERFACE, 0, 0, 0}},
    call_case{"interface_1_setting_0_active_and_owned", block(113, 3, 127, 1, 0), {0, 0x020E, 0x0300, 0}},
    call_case{"interface_2_missing", block(113, 3, 127, 2, 0), {USB_ERR_NO_INTERFACE, 0, 0, 0}},
    call_case{"interface_of_an_unknown_host", block(113, 4, 127, 0, 0), {USB_ERR_NO_HOST, 0, 0, 0}},
    call_case{"unknown_function_code", block(5, 3, 1), {USB_ERR_BAD_FUNCTION, 0, 0, 0}}), row_name());

TEST(UsbBus, InstallationCheckSwapsTheSignaturesAndKeepsDx) {
    // DX goes in as 0x1234 and must come back unchanged, while the other three registers carry the
    // answer.
    const usb_registers r = usb_install_answer(bus_fixture(), 0x1234);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 0x4221);
    EXPECT_EQ(r.cx, 0x5553);
    EXPECT_EQ(r.dx, 0x1234);
}

// The table of 128 entries of 16 bytes is 2048 bytes long.
struct copy_case {
    const char* name;
    uint16_t length;
    uint16_t ax;
    uint16_t copied;
};
void PrintTo(const copy_case& c, std::ostream* os) { *os << c.length; }

class UsbBusTableCopy : public testing::TestWithParam<copy_case> {};

TEST_P(UsbBusTableCopy, NeverExceedsTheNamedLength) {
    // Function 229 concerns the notification table and takes 0xFF, all hosts, where the other
    // functions take a host index.
    usb_request_block b = block(229, 0xFF);
    b.buffer_length = GetParam().length;
    const usb_answer a = usb_call(bus_fixture(), b);
    EXPECT_EQ(a.regs.ax, GetParam().ax);
    EXPECT_EQ(a.copy_length, GetParam().copied);
    EXPECT_EQ(a.regs.cx, GetParam().copied);
}

// A short buffer still gets what fits, and the cut need not fall between entries: 100 bytes are
// six entries of 16 and 4 bytes of the seventh. AX reports the shortage, so a caller can tell a
// partial table from a whole one.
INSTANTIATE_TEST_SUITE_P(Table, UsbBusTableCopy, testing::Values(
    copy_case{"buffer_of_the_table_length", 2048, USB_OK, 2048},
    copy_case{"longer_buffer", 4096, USB_OK, 2048},
    copy_case{"short_buffer", 100, USB_ERR_SHORT_BUFFER, 100},
    copy_case{"empty_buffer", 0, USB_ERR_SHORT_BUFFER, 0}), row_name());

TEST(UsbBus, TableCopyRefusesAHostOtherThanAllHosts) {
    usb_request_block b = block(229, 0);
    // The buffer has room for the whole table, so the refusal can only come from the host.
    b.buffer_length = 2048;
    const usb_answer a = usb_call(bus_fixture(), b);
    EXPECT_EQ(a.regs.ax, USB_ERR_NO_HOST);
    EXPECT_EQ(a.copy_length, 0);
}

TEST(UsbBus, TableBytesHoldEachEntryAtItsHandleLittleEndian) {
    // A handle is not stored in its entry but gives the position: entry 127 starts at byte 127 *
    // 16 = 2032.
    const auto t = usb_notify_table_bytes(bus_fixture());
    // Packet ID 0xBEEF lies at bytes 10 and 11 as EF BE, followed by the offset 0x0100 and last
    // the segment 0x1A2B, the order of a far pointer in memory.
    const uint8_t entry0[16] = {0xB8, 0x04, 0x05, 0x00, 0, 0, 0, 7, 1, 2, 0xEF, 0xBE, 0x00, 0x01, 0x2B, 0x1A};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], entry0[i]) << i;
    // Handles 1 to 126 are not in the fixture, so their 2016 bytes must be zero. ASSERT ends the
    // test at the first wrong one instead of reporting each.
    for (int i = 16; i < 127 * 16; ++i) ASSERT_EQ(t[i], 0) << i;
    const uint8_t entry127[16] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[127 * 16 + i], entry127[i]) << i;
}

TEST(UsbBus, OverrideReplacesOnlyItsRegistersAndOnlyForItsInputs) {
    nlohmann::json j = nlohmann::json::parse(BUS);
    // An override names the inputs it matches and the registers it replaces. The first changes AX
    // alone; the second gives an answer for host 0, which the fixture lacks and the model by
    // itself would refuse.
    j["overrides"] = nlohmann::json::parse(R"([
        {"function": 113, "host": 3, "address": 127, "interface": 0, "setting": 2, "ax": "0x0007"},
        {"function": 2, "host": 0, "ax": 0, "cx": "0x0A02"}])");
    const usb_bus bus = read_usb_bus(j);
    const usb_answer hit = usb_call(bus, block(113, 3, 127, 0, 2));
    EXPECT_EQ(hit.regs.ax, 7);
    EXPECT_EQ(hit.regs.bx, 0x010E);   // kept from the model
    const usb_answer other_setting = usb_call(bus, block(113, 3, 127, 1, 0));
    EXPECT_EQ(other_setting.regs.ax, 0);
    const usb_answer made_up_host = usb_call(bus, block(2, 0));
    EXPECT_EQ(made_up_host.regs.ax, 0);
    EXPECT_EQ(made_up_host.regs.cx, 0x0A02);
    // Host 1 is as unknown as host 0, but no override names it, so the refusal remains.
    EXPECT_EQ(usb_call(bus, block(2, 1)).regs.ax, USB_ERR_NO_HOST);
}

TEST(UsbBus, InstallationCheckCanAnswerWrongly) {
    nlohmann::json j = nlohmann::json::parse(BUS);
    // Only CX is named, so BX keeps its normal value and both registers end up as 0x4221.
    j["installation_check"] = {{"cx", "0x4221"}};
    const usb_registers r = usb_install_answer(read_usb_bus(j), 0);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx, 0x4221);
    EXPECT_EQ(r.cx, 0x4221);
}

}  // namespace

// Another source of a bus fills the same struct and leaves unknown fields at their defaults: those
// defaults must mean what a machine file that leaves the fields out means.
namespace {

usb_bus bus_built_in_code() {
    usb_bus built;
    usb_host& host = built.hosts.emplace_back();
    host.index = 0;
    host.type = 1;
    usb_device& device = host.devices.emplace_back();
    device.address = 2;
    device.vendor = 0x04B8;
    device.product = 0x0005;
    // The values go by position: setting, class, subclass and protocol, then two flags left false
    // to match the JSON below, which omits active and owned.
    device.interfaces.push_back({0, {usb_setting{0, 7, 1, 2, false, false}}});
    return built;
}

struct function_case {
    const char* name;
    uint8_t function;
};
// The cast prints the code as a number; a uint8_t streamed directly would come out as a character.
void PrintTo(const function_case& c, std::ostream* os) { *os << int(c.function); }

class UsbBusBuiltInCode : public testing::TestWithParam<function_case> {};

TEST_P(UsbBusBuiltInCode, DefaultsAnswerAsOmittedFields) {
    // This text must describe the same bus as bus_built_in_code() and leave out the same fields. A
    // field given on one side only would make the comparison about that value and no longer about
    // the defaults.
    const usb_bus read = read_usb_bus(nlohmann::json::parse(R"({"hosts": [{"index": 0, "type": "UHCI", "devices": [
        {"address": 2, "vendor": "0x04B8", "product": "0x0005",
         "interfaces": [{"number": 0, "settings": [{"setting": 0, "class": 7, "subclass": 1, "protocol": 2}]}]}]}]})"));
    const usb_answer a = usb_call(bus_built_in_code(), block(GetParam().function, 0, 2));
    const usb_answer b = usb_call(read, block(GetParam().function, 0, 2));
    // The two answers are compared with each other and not with fixed numbers, so a default may
    // change as long as the struct and the machine file reader change together.
    EXPECT_EQ(a.regs.ax, b.regs.ax);
    EXPECT_EQ(a.regs.bx, b.regs.bx);
    EXPECT_EQ(a.regs.cx, b.regs.cx);
    EXPECT_EQ(a.regs.dx, b.regs.dx);
}

// The interface row works without further arguments because block() leaves interface and setting
// at 0, and both buses have setting 0 of interface 0.
INSTANTIATE_TEST_SUITE_P(Table, UsbBusBuiltInCode, testing::Values(
    function_case{"host_info", USB_FN_HOST_INFO},
    function_case{"host_pci_ids", USB_FN_HOST_PCI_IDS},
    function_case{"device_status", USB_FN_DEVICE_STATUS},
    function_case{"device_ids", USB_FN_DEVICE_IDS},
    function_case{"device_class", USB_FN_DEVICE_CLASS},
    function_case{"device_hub", USB_FN_DEVICE_HUB},
    function_case{"device_power", USB_FN_DEVICE_POWER},
    function_case{"interface", USB_FN_INTERFACE}), row_name());

}  // namespace
