// The load's search: which printers get which LPT port, in the order host, address, interface,
// beside the BIOS's parallel ports; SET_INTERFACE for a setting other than 0; what is left out.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "frame/usb_driver_interface.h"
#include "printdrv/discover.h"
#include "printdrv/usb_printer.h"
#include "tests/unit/printdrv/fake_bus.h"
#include "tests/unit/row_name.h"

namespace {

// Runs discover_printers over scripted devices and checks which port record each printer lands in,
// which printers are left over, and which requests the search sends. The fixture empties the bus
// and the port records first, run does the search, and mapping turns the port records and the
// discovery list into one line of text to compare. BIOS ports are given as base addresses, with 0
// for a port that is free.
fake_device printer_at(uint8_t host, uint8_t address, std::vector<std::vector<uint8_t>> interfaces = {printer_interface()}) {
    fake_device d;
    d.host = host;
    d.address = address;
    d.configuration = configuration_bytes(interfaces);
    return d;
}

// "LPTn=host.address.interface" for each port with a printer, then "-host.address.interface" for each not served.
std::string mapping(const discovery& d) {
    // The served ports come from the port records and the others from the discovery list, so the
    // text checks both results of the search together.
    std::string text;
    for (uint8_t port = 0; port < XPS_PORTS; ++port) {
        const usb_printer& p = printers[port];
        // Only the flag tells whether a record is in use: 0.0.0 alone would look like a valid
        // host, address and interface.
        if (!(p.flags & PRINTER_ATTACHED)) continue;
        text += (text.empty() ? "" : " ") + std::string("LPT") + std::to_string(port + 1) + "=" + std::to_string(p.host) + "." +
                std::to_string(p.address) + "." + std::to_string(p.interface);
    }
    for (uint8_t i = 0; i < d.count; ++i) {
        const found_printer& f = d.found[i];
        // Listed in the order found. With all nine ports taken by addresses 2 to 10, the printer
        // at address 11 is shown as -0.11.0.
        if (f.port == NO_PORT) text += " -" + std::to_string(f.host) + "." + std::to_string(f.address) + "." + std::to_string(f.interface);
    }
    return text;
}

class Search : public testing::Test {
protected:
    discovery found{};
    uint16_t bios_ports[BIOS_PORTS] = {};
    void SetUp() override {
        fake_bus_reset();
        memset(printers, 0, sizeof printers);
    }
    std::string run() {
        discover_printers(bios_ports, found);
        // Faults are checked right after the search, since this fixture has no TearDown to do it.
        EXPECT_TRUE(fake_bus.faults.empty()) << fake_bus.faults.front();
        return mapping(found);
    }
};

struct mapping_row {
    const char* name;
    // The base address of each parallel port the BIOS knows; an entry that is not 0 makes the
    // search leave that port alone.
    uint16_t bios_ports[BIOS_PORTS];
    std::vector<uint8_t> hosts;
    std::vector<fake_device> devices;
    std::string expected;
};

class PortMapping : public Search, public testing::WithParamInterface<mapping_row> {};

TEST_P(PortMapping, FollowBusOrderPastBiosPorts) {
    const mapping_row& row = GetParam();
    // Arrays cannot be assigned, so the row's ports are copied as bytes into the fixture's array
    // of the same size.
    memcpy(bios_ports, row.bios_ports, sizeof bios_ports);
    fake_bus.hosts = row.hosts;
    fake_bus.devices = row.devices;
    EXPECT_EQ(run(), row.expected);
}

fake_device hub_at(uint8_t address) {
    fake_device d = printer_at(0, address);
    // The hub keeps a complete printer configuration, so its device class alone can keep it out.
    d.device_class = 9;
    return d;
}

fake_device failed_at(uint8_t address) {
    fake_device d = printer_at(0, address);
    // Everything else about this device would qualify it; only the status flag shows that it never
    // came up.
    d.status_flags = USB_DEV_RESET_FAILED;
    return d;
}

std::vector<fake_device> ten_printers() {
    std::vector<fake_device> all;
    // Addresses 2 to 11, ten printers for nine ports, so that at least one is left over.
    for (uint8_t a = 2; a < 12; ++a) all.push_back(printer_at(0, a));
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortMapping,
    testing::Values(
        mapping_row{"one_printer_takes_lpt1", {0, 0, 0}, {0}, {printer_at(0, 2)}, "LPT1=0.2.0"},
        mapping_row{"bios_lpt1_pushes_it_to_lpt2", {0x378, 0, 0}, {0}, {printer_at(0, 2)}, "LPT2=0.2.0"},
        mapping_row{"bios_ports_between_are_passed_over", {0, 0x278, 0x3BC}, {0}, {printer_at(0, 2), printer_at(0, 3)},
                    "LPT1=0.2.0 LPT4=0.3.0"},
        mapping_row{"all_three_bios_ports_start_at_lpt4", {0x378, 0x278, 0x3BC}, {0}, {printer_at(0, 2)}, "LPT4=0.2.0"},
        mapping_row{"host_then_address_then_interface", {0x378, 0, 0}, {0, 1},
                    {printer_at(1, 2), printer_at(0, 5, {printer_interface(1, 1), printer_interface(0, 2)}), printer_at(0, 3)},
                    "LPT2=0.3.0 LPT3=0.5.0 LPT4=0.5.1 LPT5=1.2.0"},
        mapping_row{"hubs_failures_other_classes_passed_over", {0, 0, 0}, {0},
                    {hub_at(1), failed_at(2), printer_at(0, 3, {interface_bytes(0, 0, 3, 1, {})}), printer_at(0, 4)},
                    "LPT1=0.4.0"},
        mapping_row{"a_tenth_printer_is_not_served", {0, 0, 0}, {0}, ten_printers(),
                    "LPT1=0.2.0 LPT2=0.3.0 LPT3=0.4.0 LPT4=0.5.0 LPT5=0.6.0 LPT6=0.7.0 LPT7=0.8.0 LPT8=0.9.0 LPT9=0.10.0 -0.11.0"},
        mapping_row{"with_bios_ports_fewer_are_served", {0x378, 0x278, 0}, {0}, ten_printers(),
                    "LPT3=0.2.0 LPT4=0.3.0 LPT5=0.4.0 LPT6=0.5.0 LPT7=0.6.0 LPT8=0.7.0 LPT9=0.8.0 -0.9.0 -0.10.0 -0.11.0"},
        mapping_row{"no_printer_no_port", {0, 0, 0}, {0}, {}, ""}),
    row_name{});

TEST_F(Search, AnAlternateSettingIsSetAndItsEndpointsUsed) {
    fake_bus.devices = {printer_at(0, 2, {printer_interface(0, 1), printer_interface(0, 2, 32, 1)})};
    EXPECT_EQ(run(), "LPT1=0.2.0");
    EXPECT_EQ(printers[0].setting, 1);
    EXPECT_EQ(printers[0].in_endpoint, 0x82);
    // 32 belongs to setting 1, while setting 0 has packets of 64, so the endpoints were taken from
    // the setting chosen.
    EXPECT_EQ(printers[0].in_packet, 32);
    // This is the device's own view: the request was carried out, not only noted in the port
    // record.
    EXPECT_EQ(fake_bus.devices[0].settings[0], 1);
    // SET_INTERFACE with setting 1 in wValue and interface 0 in wIndex, as the last step of the
    // search.
    EXPECT_EQ(fake_bus.requests.back(), "01 0B 0001 0000 0000");
    EXPECT_EQ(found.found[0].protocol, PRINTER_BIDIRECTIONAL);
}

TEST_F(Search, ASettingThePrinterRefusesLeavesItUnservedAndThePortFree) {
    fake_bus.devices = {printer_at(0, 2, {printer_interface(0, 1), printer_interface(0, 2, 64, 1)}), printer_at(0, 3)};
    fake_bus.devices[0].set_interface_stalls = true;
    // The refused printer comes first in bus order but uses up no port, so the next one still gets
    // LPT1. It stays in the list with its reason.
    EXPECT_EQ(run(), "LPT1=0.3.0 -0.2.0");
    EXPECT_TRUE(found.found[0].setting_refused);
    EXPECT_FALSE(found.found[1].setting_refused);
}

TEST_F(Search, APrinterBeyondTheNamedOnesGetsNoPortEvenWithPortsFree) {
    // Sixteen printers refuse their setting and leave every port free; the seventeenth cannot be
    // named at the load, which counts it as not served, so it must not be served either.
    for (uint8_t a = 2; a < 2 + FOUND_MAX; ++a) {
        fake_bus.devices.push_back(printer_at(0, a, {printer_interface(0, 1), printer_interface(0, 2, 64, 1)}));
        fake_bus.devices.back().set_interface_stalls = true;
    }
    fake_bus.devices.push_back(printer_at(0, 2 + FOUND_MAX));
    run();
    // The list stops at FOUND_MAX entries; a printer beyond it is only counted in `unlisted`.
    EXPECT_EQ(found.count, FOUND_MAX);
    EXPECT_EQ(found.unlisted, 1);
    for (const usb_printer& p : printers) EXPECT_FALSE(p.flags & PRINTER_ATTACHED);
}

TEST_F(Search, AConfigurationLongerThanTheRoomIsReadAsFarAsItGoes) {
    fake_device d = printer_at(0, 2);
    std::vector<uint8_t>& c = d.configuration;
    // An interface of class FFh with no endpoints, nine bytes long: valid to walk over and of no
    // interest to the search.
    const std::vector<uint8_t> filler{9, 4, 9, 0, 0, 0xFF, 0, 0, 0};
    while (c.size() < 1400) c.insert(c.end(), filler.begin(), filler.end());
    // The printer's 32 bytes and 152 fillers make 1400, or 0578h. The total length has to be
    // written anew, low byte first, or the device would still announce 32.
    c[2] = static_cast<uint8_t>(c.size());
    c[3] = static_cast<uint8_t>(c.size() >> 8);
    fake_bus.devices = {d};
    EXPECT_EQ(run(), "LPT1=0.2.0");
    // The first request reads the 9-byte header. The second asks for 0400h, 1024 bytes, and not
    // the 1400 announced, which would overrun the driver's buffer.
    EXPECT_EQ(fake_bus.requests[1], "80 06 0200 0000 0400");
}

TEST_F(Search, TheConfigurationInUseIsTheOneRead) {
    fake_device d = printer_at(0, 2);
    // Changes only what the device status reports. The descriptor keeps the value it was built
    // with, so no descriptor matches the configuration in use.
    d.configuration_value = 2;
    fake_bus.devices = {d};
    EXPECT_EQ(run(), "");
    // Index 0 holds value 1; index 1 stalls: the search ends there, asking nothing more of the device.
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"80 06 0200 0000 0009", "80 06 0201 0000 0009"}));
}

TEST_F(Search, AHostDriverWithoutTransfersIsTold) {
    EXPECT_EQ(host_driver_has_transfers(), 1);
    // The printer functions are missing from such a host driver, but its table functions still
    // answer.
    fake_bus.has_transfers = false;
    EXPECT_EQ(host_driver_has_transfers(), 0);
}

}  // namespace
