// The walk through configuration descriptors: which setting of each printer interface is used,
// with which bulk endpoints, and descriptors that lie about their lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printdrv/configuration.h"
#include "tests/unit/printdrv/fake_bus.h"
#include "tests/unit/row_name.h"

namespace {

using bytes = std::vector<uint8_t>;

// Gives hand-built configuration descriptors to find_printer_settings and compares the settings it
// picks, written out as one line of text, with the expected line. Sound descriptors come from the
// builders of the scripted bus, which fill in lengths and counts. Those with false lengths are
// joined from raw bytes or cut afterwards. The walk works on bytes alone, so no bus state is set
// up or reset here.
bytes joined(std::initializer_list<bytes> parts) {
    bytes all;
    for (const bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// "interface/setting protocol OUT ep/packet IN ep/packet" for each setting found.
std::string shown(const printer_setting* s, uint8_t count) {
    // Numbers are printed in decimal, so endpoint 82h appears as 130 and a missing one as 0/0. An
    // empty string means that no setting was found.
    std::string text;
    for (uint8_t i = 0; i < count; ++i) {
        if (!text.empty()) text += "; ";
        text += std::to_string(s[i].interface) + "/" + std::to_string(s[i].setting) + " p" + std::to_string(s[i].protocol) +
                " out " + std::to_string(s[i].out_endpoint) + "/" + std::to_string(s[i].out_packet) + " in " +
                std::to_string(s[i].in_endpoint) + "/" + std::to_string(s[i].in_packet);
    }
    return text;
}

struct configuration_row {
    const char* name;
    bytes configuration;
    std::string expected;
};

class Configurations : public testing::TestWithParam<configuration_row> {};

TEST_P(Configurations, PickEachPrinterSettingAndEndpoints) {
    const configuration_row& row = GetParam();
    // Four is also the room passed to the search, and the row with five printer interfaces depends
    // on it.
    printer_setting found[4];
    // For the row with no bytes data() may be null; the length of 0 must keep the walk from
    // reading through it.
    const uint8_t count = find_printer_settings(row.configuration.data(), static_cast<uint16_t>(row.configuration.size()), found, 4);
    EXPECT_EQ(shown(found, count), row.expected);
}

// These two must stay above the table: objects of one source file are constructed in the order of
// their definition, and the rows copy them.
const bytes BULK_OUT = endpoint_bytes(0x01, 2, 64);
const bytes BULK_IN = endpoint_bytes(0x82, 2, 64);

// A bidirectional printer whose interface descriptor claims endpoints beyond the bytes.
bytes cut_short() {
    // The full configuration has 9 + 9 + 7 + 7 = 32 bytes. Without the last three, the IN endpoint
    // has 4 of its 7 bytes, while the total length still says 32. The OUT endpoint is whole, so
    // the printer is used one way.
    bytes c = configuration_bytes({printer_interface()});
    c.resize(c.size() - 3);
    return c;
}

// A descriptor of length 0 after the interface: the walk must end, not loop.
bytes zero_length() { return joined({configuration_bytes({}), bytes{9, 4, 0, 0, 2, 7, 1, 2, 0}, BULK_OUT, bytes{0, 5, 0x82, 2, 64, 0, 0}, BULK_IN}); }

// A descriptor whose length leads past the end.
bytes overlong() { return joined({configuration_bytes({}), bytes{9, 4, 0, 0, 2, 7, 1, 2, 0}, BULK_OUT, bytes{200, 5, 0x82, 2, 64, 0, 0}}); }

// Protocol 2 wins over 1, the first of equals stays, and protocol 3 is not used. A setting needs a
// bulk OUT; without a bulk IN it is shown as protocol 1. In the row of bad endpoints 03h is no
// bulk endpoint, 00h is the control endpoint, 512 is too large and 0 too small, which leaves 05h
// and 86h. The packet size is the low 11 bits, so 1840h means 64. Of five interfaces the first
// four met are kept and then ordered by number, so interface 1, met last, is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, Configurations,
    testing::Values(
        configuration_row{"bidirectional_printer", configuration_bytes({printer_interface()}), "0/0 p2 out 1/64 in 130/64"},
        configuration_row{"unidirectional_printer", configuration_bytes({printer_interface(0, 1)}), "0/0 p1 out 1/64 in 0/0"},
        configuration_row{"bidirectional_alternate_setting_preferred",
                          configuration_bytes({printer_interface(0, 1), printer_interface(0, 2, 32, 1), printer_interface(0, 3, 64, 2)}),
                          "0/1 p2 out 1/32 in 130/32"},
        configuration_row{"first_of_two_equal_settings_kept",
                          configuration_bytes({printer_interface(0, 2, 16), printer_interface(0, 2, 64, 1)}), "0/0 p2 out 1/16 in 130/16"},
        configuration_row{"ieee_1284_4_setting_alone_not_used", configuration_bytes({printer_interface(0, 3)}), ""},
        configuration_row{"protocol_2_without_bulk_in_one_way",
                          configuration_bytes({interface_bytes(0, 0, 7, 2, {BULK_OUT})}), "0/0 p1 out 1/64 in 0/0"},
        configuration_row{"no_bulk_out_not_used", configuration_bytes({interface_bytes(0, 0, 7, 2, {BULK_IN})}), ""},
        configuration_row{"other_classes_passed_over",
                          configuration_bytes({interface_bytes(0, 0, 8, 0x50, {BULK_OUT, BULK_IN}), printer_interface(1, 1)}),
                          "1/0 p1 out 1/64 in 0/0"},
        configuration_row{"interfaces_in_order_of_number",
                          configuration_bytes({printer_interface(2, 1), printer_interface(0, 2), printer_interface(1, 1)}),
                          "0/0 p2 out 1/64 in 130/64; 1/0 p1 out 1/64 in 0/0; 2/0 p1 out 1/64 in 0/0"},
        configuration_row{"interrupt_endpoint_0_bad_packets_unused",
                          configuration_bytes({interface_bytes(0, 0, 7, 2,
                                                                         {endpoint_bytes(0x03, 3, 8), endpoint_bytes(0x00, 2, 64),
                                                                          endpoint_bytes(0x02, 2, 512), endpoint_bytes(0x84, 2, 0),
                                                                          endpoint_bytes(0x05, 2, 8), endpoint_bytes(0x86, 2, 0x1840)})}),
                          "0/0 p2 out 5/8 in 134/64"},
        configuration_row{"descriptor_cut_short_keeps_what_is_whole", cut_short(), "0/0 p1 out 1/64 in 0/0"},
        configuration_row{"zero_length_descriptor_ends_the_walk", zero_length(), "0/0 p1 out 1/64 in 0/0"},
        configuration_row{"descriptor_past_the_end_ends_the_walk", overlong(), "0/0 p1 out 1/64 in 0/0"},
        configuration_row{"no_more_interfaces_than_the_room",
                          configuration_bytes({printer_interface(5, 1), printer_interface(4, 1), printer_interface(3, 1),
                                                    printer_interface(2, 1), printer_interface(1, 1)}),
                          "2/0 p1 out 1/64 in 0/0; 3/0 p1 out 1/64 in 0/0; 4/0 p1 out 1/64 in 0/0; 5/0 p1 out 1/64 in 0/0"},
        configuration_row{"nothing_at_all", bytes{}, ""}),
    row_name{});

}  // namespace
