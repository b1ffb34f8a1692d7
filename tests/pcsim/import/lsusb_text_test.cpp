// lsusb -v and lsusb -t text into the bus model: what each dump gives, what is noted, what is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pcsim/devices/usb_bus_config.h"
#include "pcsim/devices/usb_bus_writer.h"
#include "pcsim/import/lsusb_text.h"
#include "pcsim/import/machine_export.h"
#include "tests/unit/row_name.h"

namespace {

using namespace pcsim::devices;
using namespace pcsim::import;

// A fixture's text, empty if the file is missing (read before any test runs, where no check can fail).
std::string fixture_text(const std::string& name) {
    // Binary mode hands the bytes over as they are on disk, so a fixture with CRLF line ends still
    // has them when the importer reads it. When the file can't be opened, rdbuf() yields no
    // characters and the result is an empty string, with no exception thrown.
    std::ifstream in(std::string(FIXTURES_DIR) + "/lsusb/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture for use inside a running test: an empty text fails that test with the file's name. The
// check is an EXPECT because ASSERT macros need a function that returns void, so the test goes on
// with the empty text.
named_text fixture(const std::string& name) {
    named_text t{name, fixture_text(name)};
    EXPECT_FALSE(t.text.empty()) << name;
    return t;
}

// An empty tree name stands for "no lsusb -t text" and becomes std::nullopt, which is how most
// tests here run the importer. With a tree name, both fixtures go in together.
bus_import import_fixture(const std::string& verbose, const std::string& tree = "") {
    return import_lsusb(fixture(verbose), tree.empty() ? std::nullopt : std::optional(fixture(tree)));
}

// Looks a device up by host index and address. The host is the bus number less one, so bus 4
// device 2 is device_at(b, 3, 2). A missing host or device throws with its number, which
// GoogleTest reports as a failure of the running test, where a null pointer would crash the whole
// binary. Keep the bus_import alive while the reference is in use.
const usb_device& device_at(const bus_import& b, uint8_t host, uint8_t address) {
    const usb_host* h = usb_find_host(b.bus, host);
    if (h == nullptr) throw std::runtime_error("no host " + std::to_string(host));
    const usb_device* d = usb_find_device(*h, address);
    if (d == nullptr) throw std::runtime_error("no device " + std::to_string(address));
    return *d;
}

// Looks for part anywhere inside a note, so a test can pin down the value and the buses a note
// names without repeating its whole sentence. A negative check therefore needs a part short enough
// to match each wording it means to rule out.
bool has_note(const bus_import& b, const std::string& part) {
    for (const std::string& n : b.notes) {
        if (n.find(part) != std::string::npos) return true;
    }
    return false;
}

// One device as PLUGLIST's row shows it: IDs, class, version, speed, hub and port, power, flags.
struct device_row {
    // The rows below fill this struct by position, so a field moved or added here shifts the
    // values in each table. The host is the zero-based index, not the bus number the text prints.
    uint8_t host, address;
    uint16_t vendor, product;
    uint8_t cls, subclass, protocol, major, minor;
    bool low_speed;
    // A root hub hangs on nothing: its row has USB_NO_HUB here and port 0. For other devices this
    // is the parent hub's address on the same bus, with 1 for the root hub.
    uint8_t hub_address, hub_port;
    uint16_t power_ma;
    bool self_powered, wakeup_capable, wakeup_enabled;
    // Counts interfaces, not alternate settings: an interface with three settings adds one.
    size_t interfaces;
};

// Checks the devices listed and nothing else, so a bus may hold more devices than its table has
// rows. The checks are EXPECTs, and one run therefore shows each field that differs, while the
// trace says which row it belongs to.
void expect_rows(const bus_import& b, const std::vector<device_row>& rows) {
    for (const device_row& r : rows) {
        SCOPED_TRACE("host " + std::to_string(r.host) + " address " + std::to_string(r.address));
        const usb_device& d = device_at(b, r.host, r.address);
        EXPECT_EQ(d.vendor, r.vendor);
        EXPECT_EQ(d.product, r.product);
        EXPECT_EQ(d.cls, r.cls);
        EXPECT_EQ(d.subclass, r.subclass);
        EXPECT_EQ(d.protocol, r.protocol);
        EXPECT_EQ(d.usb_major, r.major);
        EXPECT_EQ(d.usb_minor, r.minor);
        EXPECT_EQ(d.low_speed, r.low_speed);
        EXPECT_EQ(d.hub_address, r.hub_address);
        EXPECT_EQ(d.hub_port, r.hub_port);
        EXPECT_EQ(d.power_ma, r.power_ma);
        EXPECT_EQ(d.power_flag, r.self_powered);
        EXPECT_EQ(d.wakeup_capable, r.wakeup_capable);
        EXPECT_EQ(d.wakeup_enabled, r.wakeup_enabled);
        // Not a column of the table: the rows in this file are all devices in configuration 1. A
        // device with another active configuration needs its own check or a new field.
        EXPECT_EQ(d.configuration, 1);
        EXPECT_EQ(d.interfaces.size(), r.interfaces);
    }
}

// Buses 1 to 5 of the dump become hosts 0 to 4 in the same order. Bus 1 is the EHCI controller
// with eight root ports, and buses 2 to 5 are UHCI controllers with two ports apiece.
TEST(LsusbDellDump, EachBusIsAHostWithTheControllerAndPortsItsRootHubShows) {
    const bus_import b = import_fixture("dell-dm051-ich7.lsusb.txt");
    ASSERT_EQ(b.bus.hosts.size(), 5u);
    const uint8_t types[] = {USB_HOST_EHCI, USB_HOST_UHCI, USB_HOST_UHCI, USB_HOST_UHCI, USB_HOST_UHCI};
    const uint8_t ports[] = {8, 2, 2, 2, 2};
    for (uint8_t k = 0; k < 5; ++k) {
        SCOPED_TRACE("bus " + std::to_string(k + 1));
        const usb_host& h = b.bus.hosts[k];
        // The cast to int matters for the message: a uint8_t goes to a stream as a character, so
        // host 3 would show up as a control byte.
        EXPECT_EQ(h.index, k) << "bus " << k + 1 << " is host " << int(k);
        EXPECT_EQ(h.type, types[k]);
        EXPECT_EQ(h.root_ports, ports[k]);
        // The dump gives neither the interrupt nor the PCI IDs, so they stay 0. The importer says
        // so in its notes, which NotesNameEachDefaultAndTheGuessedPorts checks.
        EXPECT_EQ(h.irq, 0);
        EXPECT_EQ(h.pci_vendor, 0);
    }
}

TEST(LsusbDellDump, DevicesCarryTheirDescriptorsAndTheHubPortStatusGivesPortAndSpeed) {
    const bus_import b = import_fixture("dell-dm051-ich7.lsusb.txt");
    // The columns follow device_row. In the first row, host 0 address 1 is the root hub of bus 1:
    // class 9, USB 2.0, no parent hub, port 0, no bus power drawn, one interface. In the last row
    // the root hub of bus 5 reports USB 1.1, and it still isn't low speed.
    expect_rows(b, {
        {0, 1, 0x1D6B, 0x0002, 9, 0, 0, 2, 0, false, USB_NO_HUB, 0, 0, true, true, false, 1},
        // bcdUSB 2.01; alone on the bus, so on the one connected port, 8, which is high speed.
        {0, 4, 0x2357, 0x0005, 0, 0, 0, 2, 0, false, 1, 8, 500, false, true, false, 3},
        // Both connected ports of bus 4 are low speed: so are both devices, whichever port each is on.
        {3, 2, 0x413C, 0x2105, 0, 0, 0, 1, 1, true, 1, 1, 70, false, true, false, 1},
        {3, 3, 0x1D57, 0x0001, 0, 0, 0, 1, 1, true, 1, 2, 100, false, true, false, 2},
        {4, 1, 0x1D6B, 0x0001, 9, 0, 0, 1, 1, false, USB_NO_HUB, 0, 0, true, true, false, 1},
    });
    // Index 2 is the third interface of the device at address 4 on bus 1. The padded text in
    // ControlByteLinesAreBlankAndLeadingZerosDecimal changes the class of this same interface.
    const usb_interface& storage = device_at(b, 0, 4).interfaces[2];
    // An ASSERT, because the lines after it index settings[0], which must not be touched when the
    // list is empty.
    ASSERT_EQ(storage.settings.size(), 1u);
    EXPECT_EQ(storage.settings[0].cls, 8);
    EXPECT_EQ(storage.settings[0].subclass, 6);
    // lsusb prints the protocol in decimal, so 80 here is 50h. Read as a hex number it would come
    // out as 128.
    EXPECT_EQ(storage.settings[0].protocol, 80);
}

TEST(LsusbDellDump, NotesNameEachDefaultAndTheGuessedPorts) {
    const bus_import b = import_fixture("dell-dm051-ich7.lsusb.txt");
    // A note groups the buses or devices that share one default, as in "irq 0 for bus 1 (host 0),
    // bus 2 (host 1)". The bcdUSB part shows how the minor version is taken: 2.01 becomes 2.0, as
    // the first digit after the point counts and the last one is dropped. Bus 4 has two devices
    // and two connected ports, so the ports go out in address order, 1 to device 2 and 2 to device
    // 3, and the note admits that.
    for (const char* part : {"irq 0 for bus 1 (host 0), bus 2 (host 1), bus 3 (host 2), bus 4 (host 3), bus 5 (host 4)",
                             "pci_vendor 0000h, pci_device 0000h for bus 1 (host 0)", "pci true for bus 1 (host 0)",
                             "hub.port for bus 4 device 2 (port 1), bus 4 device 3 (port 2)", "owned false for bus 1 device 1",
                             "usb_version 2.0 from bcdUSB 2.01 for bus 1 device 4", "active: alternate setting 0",
                             "no bNumConfigurations line"}) {
        EXPECT_TRUE(has_note(b, part)) << part;
    }
    // Port 8 of bus 1 is the only one connected: taken from the text, not assumed.
    EXPECT_FALSE(has_note(b, "bus 1 device 4 (port"));
}

// The dump holds bus 3 alone. Its host is the first in the list and still has index 2, since the
// index comes from the bus number and not from the position. That is why the device is looked up
// as host 2 address 101 while the host itself is hosts[0].
TEST(LsusbAudioDump, AlternateSettingsOfAnInterfaceAreAllKept) {
    const bus_import b = import_fixture("teufel-cinebar-one.lsusb.txt");
    ASSERT_EQ(b.bus.hosts.size(), 1u);
    EXPECT_EQ(b.bus.hosts[0].index, 2) << "bus 3 is host 2";
    EXPECT_EQ(b.bus.hosts[0].type, USB_HOST_UNKNOWN);
    const usb_device& d = device_at(b, 2, 101);
    EXPECT_EQ(d.vendor, 0x2CC2);
    EXPECT_TRUE(d.power_flag);
    EXPECT_FALSE(d.wakeup_capable);
    // Both sizes are asserted before the settings are indexed, so a lost interface or setting
    // fails here and doesn't read past the end.
    ASSERT_EQ(d.interfaces.size(), 2u);
    ASSERT_EQ(d.interfaces[1].settings.size(), 2u);
    EXPECT_EQ(d.interfaces[1].settings[1].number, 1);
    EXPECT_EQ(d.interfaces[1].settings[1].subclass, 2);
    // lsusb -v lists the alternate settings without saying which one is in use. The importer takes
    // setting 0 as the active one, so setting 1 is kept but inactive.
    EXPECT_TRUE(d.interfaces[1].settings[0].active);
    EXPECT_FALSE(d.interfaces[1].settings[1].active);
    // Nothing in this text says where the device is plugged in, so it gets no parent hub. The "hub
    // none" note below tells the user that this is a default and not a finding.
    EXPECT_EQ(d.hub_address, USB_NO_HUB);
    for (const char* part : {"type 0 (unknown) for bus 3 (host 2)", "root_ports 0 for bus 3 (host 2)",
                             "hub none for bus 3 device 101", "wakeup_enabled false for bus 3 device 101"}) {
        EXPECT_TRUE(has_note(b, part)) << part;
    }
}

// The tree supplies what the verbose text leaves open. The keyboard at address 5 is on port 2 of
// hub 3, hub 3 is on port 4 of hub 2, and hub 2 is on port 3 of the root hub. The model stores
// just the direct parent's address and port, so the full route comes from following the parents up
// to address 1.
TEST(LsusbTree, HubsInTiersGetTheirParentsPortsSpeedsAndDriversFromLsusbT) {
    const bus_import b = import_fixture("hubs-in-tiers.lsusb.txt", "hubs-in-tiers.lsusb-t.txt");
    ASSERT_EQ(b.bus.hosts.size(), 3u);
    EXPECT_EQ(b.bus.hosts[0].type, USB_HOST_EHCI);
    EXPECT_EQ(b.bus.hosts[1].type, USB_HOST_XHCI);
    EXPECT_EQ(b.bus.hosts[1].root_ports, 12);
    EXPECT_EQ(b.bus.hosts[2].root_ports, 6);
    expect_rows(b, {
        {1, 2, 0x05E3, 0x0610, 9, 0, 1, 2, 1, false, 1, 3, 100, true, true, false, 1},
        {1, 3, 0x0424, 0x2514, 9, 0, 2, 2, 0, false, 2, 4, 2, true, true, false, 1},
        {1, 4, 0x046D, 0x0825, 0xEF, 2, 1, 2, 0, false, 2, 1, 500, false, false, false, 4},
        {1, 5, 0x413C, 0x2113, 0, 0, 0, 1, 1, true, 3, 2, 100, false, true, true, 2},
        {1, 6, 0x03F0, 0x1004, 0, 0, 0, 1, 1, false, 3, 3, 2, true, false, false, 1},
    });
    const usb_device& keyboard = device_at(b, 1, 5);
    // An interface is owned when its line in the tree names a driver. The two interfaces of one
    // device are judged apart: usbhid on the first makes it owned, and [none] on the second does
    // not.
    EXPECT_TRUE(keyboard.interfaces[0].settings[0].owned) << "usbhid";
    EXPECT_FALSE(keyboard.interfaces[1].settings[0].owned) << "[none]";
    const usb_device& camera = device_at(b, 1, 4);
    ASSERT_EQ(camera.interfaces[1].settings.size(), 3u);
    // The tree names a driver per interface, not per alternate setting, so the last of the three
    // settings is owned as well.
    EXPECT_TRUE(camera.interfaces[1].settings[2].owned);
    EXPECT_TRUE(device_at(b, 1, 1).interfaces[0].settings[0].owned) << "the root hub's hub driver";
    // Ports and speeds were read from the tree, not assumed, so there must be no note about either
    // of them.
    EXPECT_FALSE(has_note(b, "hub.port"));
    EXPECT_FALSE(has_note(b, "low_speed"));
    EXPECT_TRUE(has_note(b, "type 4 for xHCI for bus 2 (host 1), bus 3 (host 2)"));
}

TEST(LsusbTree, NewerFormatWithThreeDigitNumbersAndIdLinesIsRead) {
    const named_text verbose = fixture("hubs-in-tiers.lsusb.txt");
    // The nesting is in the indentation, four columns a tier: hub 2 at column 4, hub 3 at 8,
    // device 5 at 12. The ID lines stand between a hub and its children and must not break that
    // chain. The tree covers bus 2 alone and leaves out devices 4 and 6, which the verbose text
    // does have.
    const named_text tree{"t.txt",
                          "/:  Bus 002.Port 001: Dev 001, Class=root_hub, Driver=xhci_hcd/12p, 480M\n"
                          "    ID 1d6b:0002 Linux Foundation 2.0 root hub\n"
                          "    |__ Port 003: Dev 002, If 0, Class=Hub, Driver=hub/4p, 480M\n"
                          "        ID 05e3:0610 Genesys Logic, Inc. Hub\n"
                          "        |__ Port 004: Dev 003, If 0, Class=Hub, Driver=hub/4p, 480M\n"
                          "            |__ Port 002: Dev 005, If 0, Class=Human Interface Device, Driver=usbhid, 1.5M\n"};
    const bus_import b = import_lsusb(verbose, tree);
    EXPECT_EQ(device_at(b, 1, 5).hub_address, 3);
    EXPECT_EQ(device_at(b, 1, 5).hub_port, 2);
    EXPECT_TRUE(device_at(b, 1, 5).low_speed);
    // A device in the verbose text but absent from the tree isn't refused. It keeps its
    // descriptors, gets defaults for the parent hub, the speed and the driver, and one note names
    // the devices concerned.
    EXPECT_TRUE(has_note(b, "hub none, low_speed false, owned false for bus 2 device 4, bus 2 device 6: the device is not in the lsusb -t text"));
    EXPECT_TRUE(has_note(b, "the lsusb -t text has no bus 1"));
}

// What is left when lsusb could not open the devices: descriptors without hub data, status or
// strings. The import still succeeds, with a note for each gap.
TEST(LsusbWithoutRoot, MissingHubDescriptorsStatusAndStringsAreNoted) {
    const bus_import b = import_fixture("without-root.lsusb.txt");
    ASSERT_EQ(b.bus.hosts.size(), 2u);
    // Bus 2 of this text has a 3.0 root hub, so an xHCI controller is present and the 2.0 root hub
    // of bus 1 may belong to it. Compare A20RootHubWithNo30RootHubInTheTextIsEhciWithANote, where
    // no 3.0 root hub exists and the type is settled as EHCI.
    EXPECT_EQ(b.bus.hosts[0].type, USB_HOST_UNKNOWN) << "1d6b:0002 is EHCI or xHCI; without strings nobody knows";
    EXPECT_EQ(b.bus.hosts[1].type, USB_HOST_XHCI) << "only xHCI has a 3.0 root hub";
    EXPECT_EQ(b.bus.hosts[0].root_ports, 0);
    for (const char* part : {"3 \"Couldn't open device\" line(s)", "root_ports 0 for bus 1 (host 0), bus 2 (host 1)",
                             "type 0 (unknown) for bus 1 (host 0)", "hub.port 0 for bus 1 device 2",
                             "low_speed false for bus 1 device 2", "wakeup_enabled false for bus 1 device 1: no Device Status"}) {
        EXPECT_TRUE(has_note(b, part)) << part;
    }
}

// Buses 3 and 4 are hosts 2 and 3, so address 127 on host 3 is bus 4 device 127, with the highest
// address a USB device can have. In the list the same host stands at position 1, hence hosts[1]
// further down.
TEST(LsusbOddText, PromptsCrlfNegotiatedSpeedsAndTwoConfigurationsAreRead) {
    const bus_import b = import_fixture("odd-but-whole.lsusb.txt");
    const usb_device& adapter = device_at(b, 3, 127);
    EXPECT_EQ(adapter.usb_major, 3);
    EXPECT_EQ(adapter.usb_minor, 2);
    // The adapter describes two configurations. Just the first is modelled, so the interfaces of
    // the second must not be added to this list, and the note checked below says which one was
    // chosen.
    EXPECT_EQ(adapter.interfaces.size(), 1u) << "the first configuration's interfaces only";
    EXPECT_EQ(adapter.power_ma, 288);
    EXPECT_TRUE(device_at(b, 2, 9).low_speed) << "Negotiated speed: Low Speed";
    // The root hub's serial normally names the PCI slot of its controller. This one names a
    // platform device, so the host is marked as not on PCI.
    EXPECT_FALSE(b.bus.hosts[1].pci) << "serial xhci-hcd.1.auto is a platform device";
    EXPECT_TRUE(has_note(b, "configuration 1, the first of 2 for bus 4 device 127"));
    EXPECT_TRUE(has_note(b, "pci false for bus 4 (host 3)"));
}

// The importer has to find its place by the descriptor headings and field names, not by how far a
// line is indented, since text pasted through a web form or chat often loses its leading blanks.
TEST(LsusbOddText, ADumpPastedWithoutItsIndentationGivesTheSameBus) {
    const named_text dell = fixture("dell-dm051-ich7.lsusb.txt");
    std::string flat;
    std::istringstream in(dell.text);
    // For a blank line find_first_not_of returns npos, and substr(npos) would throw out_of_range.
    // The min turns npos into the line's length, so such a line becomes an empty one. For "
    // bcdUSB 2.00" the result is 2 and the text from "bcdUSB" on is kept.
    for (std::string line; std::getline(in, line);) flat += line.substr(std::min(line.find_first_not_of(" \t"), line.size())) + "\n";
    // Compares the buses and not the notes. Both imports run without a tree, so the indentation is
    // the one thing that differs between them.
    EXPECT_TRUE(import_lsusb({"flat.txt", flat}, std::nullopt).bus == import_lsusb(dell, std::nullopt).bus);
}

// Parent and port are worked out from the connect bits in the Hub Port Status. One device and one
// connected port leave a single answer, so nothing is noted. Devices 3 and 4 on bus 1 share ports
// 2 and 4, so the lower address gets the lower port, and this order is noted as an assumption.
TEST(LsusbRateMatchingHubs, EachBusBehindOneHubTakesPortsAndSpeedsFromTheHubPortStatus) {
    const bus_import b = import_fixture("rate-matching-hubs.lsusb.txt");
    ASSERT_EQ(b.bus.hosts.size(), 2u);
    EXPECT_EQ(b.bus.hosts[0].root_ports, 2);
    EXPECT_EQ(b.bus.hosts[1].root_ports, 2);
    expect_rows(b, {
        // Each root hub has one connected port, 1 (high speed): the rate-matching hub is on it.
        {0, 2, 0x8087, 0x0024, 9, 0, 1, 2, 0, false, 1, 1, 0, true, true, false, 1},
        // Behind it, ports 2 (lowspeed) and 4 (full speed) are connected: devices 3 and 4, in that order.
        {0, 3, 0x046D, 0xC31C, 0, 0, 0, 1, 1, true, 2, 2, 90, false, true, false, 2},
        {0, 4, 0x04F9, 0x0042, 0, 0, 0, 2, 0, false, 2, 4, 2, true, false, false, 1},
        {1, 2, 0x8087, 0x0024, 9, 0, 1, 2, 0, false, 1, 1, 0, true, true, false, 1},
        // Alone behind the hub of bus 2, on its one connected port, 5.
        {1, 3, 0x0781, 0x5567, 0, 0, 0, 2, 0, false, 2, 5, 200, false, false, false, 1},
    });
    // Only the order of devices 3 and 4 on bus 1 is assumed, and with it their speeds.
    EXPECT_TRUE(has_note(b, "hub.port for bus 1 device 3 (port 2), bus 1 device 4 (port 4): the hub's connected ports taken in the order"));
    // The speed goes with the port. Port 2 is low speed, so device 3 is taken as low speed, and
    // swapping the two devices would swap their speeds too. On bus 4 of the first dump both ports
    // have the same speed, so the order doesn't matter there.
    EXPECT_TRUE(has_note(b, "low_speed true for bus 1 device 3: the speed of the port its address order gives"));
    EXPECT_TRUE(has_note(b, "low_speed false for bus 1 device 4: the speed of the port its address order gives"));
    // The other placements have one possible answer each: device 2 on both buses and device 3 on
    // bus 2. A note about one of them would report a guess where none was made.
    for (const char* part : {"hub none", "bus 1 device 2 (port", "bus 2 device 3 (port", "low_speed false for bus 2", "low_speed false for bus 1 device 2"}) {
        EXPECT_FALSE(has_note(b, part)) << part;
    }
}

TEST(LsusbRateMatchingHubs, A20RootHubWithNo30RootHubInTheTextIsEhciWithANote) {
    const bus_import b = import_fixture("rate-matching-hubs.lsusb.txt");
    EXPECT_EQ(b.bus.hosts[0].type, USB_HOST_EHCI) << "from its root hub's strings";
    EXPECT_EQ(b.bus.hosts[1].type, USB_HOST_EHCI) << "a 2.0 root hub without strings, and no 3.0 root hub anywhere";
    EXPECT_TRUE(has_note(b, "type 3 (EHCI) for bus 2 (host 1): its root hub is a 2.0 root hub (1D6Bh:0002h) and the text has no 3.0 root hub"));
    EXPECT_FALSE(has_note(b, "type 3 (EHCI) for bus 1"));
}

// Text that looks odd but says what it means is read as it means it.
TEST(LsusbHostileText, ControlByteLinesAreBlankAndLeadingZerosDecimal) {
    const named_text dell = fixture("dell-dm051-ich7.lsusb.txt");
    std::string odd = dell.text;
    // A line of a form feed inside a Device Descriptor and of a vertical tab inside a Hub Descriptor.
    odd.insert(odd.find("  bcdUSB               2.00"), "\f\n");
    // The control byte and its newline go in at the start of the found line and so form a line of
    // their own. If the fixture lost the searched text, find would return npos and insert would
    // throw, which fails the test.
    odd.insert(odd.find("  nNbrPorts"), "\v\n");
    EXPECT_TRUE(import_lsusb({"odd.txt", odd}, std::nullopt).bus == import_lsusb(dell, std::nullopt).bus);
    // bInterfaceClass 010 is ten, as lsusb prints classes in decimal.
    std::string padded = dell.text;
    const size_t storage = padded.find("bInterfaceClass         8 Mass Storage");
    ASSERT_NE(storage, std::string::npos);
    // The 25 characters are "bInterfaceClass", nine blanks and "8", and the replacement is just as
    // long, so " Mass Storage" stays in place behind the number. Read as octal, 010 would be 8,
    // the very value it replaces, so the expected 10 tells the two readings apart.
    padded.replace(storage, 25, "bInterfaceClass       010");
    // The imported bus is a temporary here. It lives to the end of the full expression, which is
    // long enough for the comparison of one number.
    EXPECT_EQ(device_at(import_lsusb({"padded.txt", padded}, std::nullopt), 0, 4).interfaces[2].settings[0].cls, 10);
}

// Bytes that are not UTF-8 come in by four ways: both file names, the root hub's serial and the
// driver name in the tree. JSON text has to be UTF-8, and nlohmann::json throws on strings that
// are not, so the importer must turn such bytes into printable \xHH before the file is made.
TEST(LsusbHostileText, BytesThatAreNotUtf8ReachTheMachineFileAsHex) {
    std::string text = fixture("odd-but-whole.lsusb.txt").text;
    const std::string serial = "xhci-hcd.1.auto";
    // The replace below needs a real position, so a fixture without this serial stops the test
    // here.
    ASSERT_NE(text.find(serial), std::string::npos);
    text.replace(text.find(serial), serial.size(), "xhci\xFF\x1B[2J");
    const named_text tree{"t\xC3.txt", "/:  Bus 03.Port 1: Dev 1, Class=root_hub, Driver=\xFE\xFFhcd/2p, 480M\n"};
    const bus_import b = import_lsusb({"v\xFF.txt", text}, tree);
    const nlohmann::json machine = nlohmann::json::parse(machine_text(b));
    // The doubled backslash in the expected text is one backslash in the parsed value: the byte
    // FFh has become the four characters \xFF.
    EXPECT_EQ(machine.at("description"), "USB bus imported from lsusb -v text v\\xFF.txt and lsusb -t text t\\xC3.txt");
    EXPECT_TRUE(has_note(b, "the root hub's serial \"xhci\\xFF\\x1B[2J\" names no PCI slot"));
    EXPECT_TRUE(has_note(b, "the host driver \"\\xFE\\xFFhcd\" names no controller type"));
}

// A message as a test failure shows it: at most a line's worth.
std::string devices_shown(const std::string& message) { return message.substr(0, 300); }

// One text the importer must refuse. An empty tree means that no lsusb -t text is given.
struct bad_text {
    const char* name;
    std::string verbose;
    std::string tree;
    // The start of the expected error, not the whole of it. It holds the file and, where one line
    // is to blame, the line number, so a change in the length of HEAD, CONFIG or SETTING changes
    // the numbers in the table.
    const char* message;
};
// Prints the row's name alone. Without this, GoogleTest would print the struct's raw bytes.
void PrintTo(const bad_text& c, std::ostream* os) { *os << c.name; }

// The pieces of a small lsusb -v and lsusb -t text that the bad texts are made of.
const std::string HEAD = "Bus 001 Device 001: ID 1d6b:0002\nDevice Descriptor:\n  bcdUSB 2.00\n  bDeviceClass 9\n"
                         "  bDeviceSubClass 0\n  bDeviceProtocol 0\n  idVendor 0x1d6b\n  idProduct 0x0002\n"
                         "  bNumConfigurations 1\n";
const std::string CONFIG = "  Configuration Descriptor:\n    bNumInterfaces 1\n    bConfigurationValue 1\n"
                           "    bmAttributes 0xe0\n    MaxPower 0mA\n";
const std::string SETTING = "    Interface Descriptor:\n      bInterfaceNumber 0\n      bAlternateSetting 0\n"
                            "      bInterfaceClass 9\n      bInterfaceSubClass 0\n      bInterfaceProtocol 0\n";
const std::string GOOD = HEAD + CONFIG + SETTING;
const std::string ROOT_LINE = "/:  Bus 01.Port 1: Dev 1, Class=root_hub, Driver=ehci-pci/2p, 480M\n";
const std::string HUB_2 = "    |__ Port 1: Dev 2, If 0, Class=Hub, Driver=hub/4p, 480M\n";

class LsusbBadText : public testing::TestWithParam<bad_text> {};

// The import must throw an import_error. If it returns, ADD_FAILURE reports the text as accepted,
// and an exception of another type leaves the test body and fails the test as well.
TEST_P(LsusbBadText, IsRefusedByFileAndLine) {
    const bad_text& c = GetParam();
    try {
        import_lsusb({"v.txt", c.verbose}, c.tree.empty() ? std::nullopt : std::optional(named_text{"t.txt", c.tree}));
        ADD_FAILURE() << "accepted";
    } catch (const import_error& e) {
        // Compares as many characters as the row expects, so the end of a message can change
        // freely. The failure output goes through devices_shown, so that a message that wrongly
        // quotes the 10 MB value whole doesn't flood the log.
        EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message) << devices_shown(e.what());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LsusbBadText, testing::Values(
    bad_text{"cut_inside_an_interface", fixture_text("dell-cut-short.lsusb.txt"), "",
        "v.txt:327: the Interface Descriptor has no bInterfaceClass: the text is cut short"},
    bad_text{"no_device_at_all", "hello\nworld\n", "", "v.txt: no \"Bus NNN Device NNN: ID vvvv:pppp\" line: not lsusb -v output"},
    bad_text{"lsusb_without_verbose", "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n", "",
        "v.txt:1: bus 1 device 1 has no idVendor in its Device Descriptor: the text is cut short, or it is lsusb without -v"},
    bad_text{"a_configuration_missing", HEAD + "  bNumConfigurations 2\n" + CONFIG + SETTING, "",
        "v.txt:1: bus 1 device 1 names 2 configurations and the text has 1: the text is cut short"},
    bad_text{"an_interface_missing", HEAD + CONFIG + "    bNumInterfaces 2\n" + SETTING, "",
        "v.txt:10: the configuration names 2 interfaces and the text has 1: the text is cut short"},
    bad_text{"a_device_twice", GOOD + GOOD, "", "v.txt:21: bus 1 device 1 is given twice (first at line 1)"},
    bad_text{"class_no_number", HEAD + "  bDeviceClass nine\n", "", "v.txt:10: bDeviceClass: \"nine\" is not a number"},
    bad_text{"class_above_255", HEAD + "  bDeviceClass 300\n", "", "v.txt:10: bDeviceClass: 300 is out of range (0 to 255)"},
    bad_text{"address_0", "Bus 001 Device 000: ID 1d6b:0002\n", "", "v.txt:1: Device: 000 is out of range (1 to 127)"},
    // Numbers past 32 bits, or with a sign, do not wrap round into range.
    bad_text{"address_2_to_the_32_plus_2", "Bus 001 Device 4294967298: ID 1d6b:0002\n", "", "v.txt:1: Device: 4294967298 is out of range (1 to 127)"},
    bad_text{"negative_address", "Bus 001 Device -4294967294: ID 1d6b:0002\n", "", "v.txt:1: Device: \"-4294967294\" is not a number"},
    bad_text{"bus_2_to_the_32_plus_1", "Bus 4294967297 Device 001: ID 1d6b:0002\n", "", "v.txt:1: Bus: 4294967297 is out of range (1 to 4294967295)"},
    bad_text{"id_vendor_past_32_bits", HEAD + "  idVendor 4294968429\n", "", "v.txt:10: idVendor: 4294968429 is out of range (0 to 65535)"},
    bad_text{"max_power_past_32_bits", HEAD + CONFIG + "    MaxPower 4294967396mA\n", "", "v.txt:15: MaxPower: 4294967396 is out of range (0 to 65535)"},
    bad_text{"hub_port_past_32_bits", GOOD + " Hub Port Status:\n   Port 4294967297: 0000.0303 lowspeed power enable connect\n", "",
        "v.txt:22: Port: 4294967297 is out of range (1 to 255)"},
    // A refused value is quoted by its start, with control bytes and bytes that are not UTF-8 as \xHH.
    bad_text{"value_with_a_terminal_escape", HEAD + "  bDeviceClass \x1B[2Jnine\n", "", "v.txt:10: bDeviceClass: \"\\x1B[2Jnine\" is not a number"},
    bad_text{"value_not_utf8", HEAD + "  bDeviceClass \xFF\xFE\n", "", "v.txt:10: bDeviceClass: \"\\xFF\\xFE\" is not a number"},
    bad_text{"value_of_10_mb", HEAD + "  bDeviceClass " + std::string(10 << 20, 'x') + "\n", "",
        "v.txt:10: bDeviceClass: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not a number"},
    bad_text{"17_buses", [] {
        std::string text;
        // One bus more than the 16 hosts a machine can hold. The buses are complete and differ in
        // number, so the count is the one thing wrong, and the message names the file without a
        // line.
        for (int bus = 1; bus <= 17; ++bus) {
            text += "Bus " + std::to_string(bus) + " Device 001: ID 1d6b:0002\nDevice Descriptor:\n  bcdUSB 2.00\n  bDeviceClass 9\n"
                    "  bDeviceSubClass 0\n  bDeviceProtocol 0\n  idVendor 0x1d6b\n  idProduct 0x0002\n";
        }
        return text;
    }(), "", "v.txt: 17 USB buses; a machine holds at most 16 hosts"},
    bad_text{"setting_twice", GOOD + SETTING, "", "v.txt:21: bus 1 device 1: interface 0 has alternate setting 0 twice"},
    bad_text{"interface_outside_a_configuration", HEAD + SETTING, "", "v.txt:10: an Interface Descriptor outside any Configuration Descriptor"},
    bad_text{"bad_bcd_usb", HEAD + "  bcdUSB 2\n" + CONFIG + SETTING, "", "v.txt:10: bcdUSB: \"2\" is not a version like 2.00"},
    bad_text{"tree_that_is_no_tree", GOOD, "Bus 001 Device 001: ID 1d6b:0002\n", "t.txt: no \"/:  Bus\" line: not lsusb -t output"},
    bad_text{"tree_broken_device_line", GOOD, "/:  Bus 01.Port 1: Dev 1, Class=root_hub, Driver=ehci-pci/2p, 480M\n    |__ Port 1: Dev\n",
        "t.txt:2: not a device line of lsusb -t"},
    bad_text{"tree_indented_too_deep", GOOD,
        "/:  Bus 01.Port 1: Dev 1, Class=root_hub, Driver=ehci-pci/2p, 480M\n        |__ Port 1: Dev 2, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:2: the line's indentation fits no hub above it"},
    bad_text{"tree_dev_past_32_bits", GOOD, ROOT_LINE + "    |__ Port 1: Dev 4294967298, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:2: Dev: 4294967298 is out of range (1 to 127)"},
    bad_text{"tree_port_999", GOOD, ROOT_LINE + "    |__ Port 999: Dev 2, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:2: Port: 999 is out of range (0 to 255)"},
    bad_text{"tree_root_hub_of_300_ports", GOOD, "/:  Bus 01.Port 1: Dev 1, Class=root_hub, Driver=ehci-pci/300p, 480M\n",
        "t.txt:1: Driver ports: 300 is out of range (0 to 255)"},
    // Topologies no bus can have.
    bad_text{"tree_device_below_itself", GOOD, ROOT_LINE + HUB_2 + "        |__ Port 1: Dev 2, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:3: device 2 stands below itself: its hub chain loops"},
    bad_text{"tree_two_hubs_below_each_other", GOOD,
        ROOT_LINE + HUB_2 + "        |__ Port 1: Dev 3, If 0, Class=Hub, Driver=hub/4p, 480M\n"
                         "            |__ Port 1: Dev 2, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:4: device 2 stands below itself: its hub chain loops"},
    bad_text{"tree_root_hub_address_below_it", GOOD, ROOT_LINE + "    |__ Port 1: Dev 1, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:2: device 1 stands below itself: address 1 is the root hub's"},
    bad_text{"tree_one_device_on_two_ports", GOOD, ROOT_LINE + HUB_2 + "    |__ Port 2: Dev 2, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:3: device 2 is on port 2 of device 1 here and on port 1 of device 1 at line 2: one device is on one port"},
    bad_text{"tree_two_devices_on_one_port", GOOD, ROOT_LINE + HUB_2 + "    |__ Port 1: Dev 3, If 0, Class=Hub, Driver=hub/4p, 480M\n",
        "t.txt:3: device 3 is on port 1 of device 1, which holds device 2 since line 2"}), row_name());

// The file that usbimport writes reads back as the very bus it was written from.
struct bus_case {
    const char* name;
    // A function and not a finished bus, so the import runs inside the test. There a missing
    // fixture can fail a check, which it couldn't do while the table is being built.
    usb_bus (*bus)();
};
void PrintTo(const bus_case& c, std::ostream* os) { *os << c.name; }

// Reads the bus section of the machine file that ships as the default. If the file is missing or
// damaged, the JSON parser throws and the test using it fails.
usb_bus default_machine_bus() {
    std::ifstream in(std::string(MACHINES_DIR) + "/default.json");
    return read_usb_bus(nlohmann::json::parse(in).at("usb_host"));
}

class BusWriterRoundTrip : public testing::TestWithParam<bus_case> {};

// Goes through the formatted text and not just through the JSON value, so the formatter is tested
// along with the writer and the reader. A field that the writer leaves out shows up here once one
// of the cases gives it a value other than the reader's default.
TEST_P(BusWriterRoundTrip, ReadsBackAsTheSameBus) {
    const usb_bus bus = GetParam().bus();
    const std::string text = format_machine_json(write_usb_bus(bus));
    EXPECT_TRUE(read_usb_bus(nlohmann::json::parse(text)) == bus);
}

// The cases are picked for what they fill in: alternate settings, hosts of unknown type, a host
// off PCI, and parents and drivers from a tree. The default machine adds the fields no import
// sets.
INSTANTIATE_TEST_SUITE_P(Table, BusWriterRoundTrip, testing::Values(
    bus_case{"dell_dump", [] { return import_fixture("dell-dm051-ich7.lsusb.txt").bus; }},
    bus_case{"audio_dump", [] { return import_fixture("teufel-cinebar-one.lsusb.txt").bus; }},
    bus_case{"dump_without_root", [] { return import_fixture("without-root.lsusb.txt").bus; }},
    bus_case{"odd_but_whole_dump", [] { return import_fixture("odd-but-whole.lsusb.txt").bus; }},
    bus_case{"hubs_in_tiers_with_their_tree", [] { return import_fixture("hubs-in-tiers.lsusb.txt", "hubs-in-tiers.lsusb-t.txt").bus; }},
    bus_case{"default_machine", default_machine_bus}), row_name());

// The default machine has what imports never make: reset errors, enumerating devices, a notification table.
TEST(BusWriter, TheDefaultMachineWritesWhatImportsNeverMake) {
    const std::string rich = format_machine_json(write_usb_bus(default_machine_bus()));
    // Searches the formatted text and not the parsed JSON, so the layout is checked too: the reset
    // error stays on one line, and its code is a hex string, not a number.
    for (const char* part : {"\"reset_error\": {\"stage\": 3, \"code\": \"0x000C\"}", "\"enumerating\": true", "\"notification_table\""}) {
        EXPECT_NE(rich.find(part), std::string::npos) << part;
    }
}

TEST(BusWriter, MachineTextHoldsDescriptionNotesAndTheSection) {
    const bus_import b = import_fixture("teufel-cinebar-one.lsusb.txt");
    const nlohmann::json machine = nlohmann::json::parse(machine_text(b));
    EXPECT_EQ(machine.at("description"), "USB bus imported from lsusb -v text teufel-cinebar-one.lsusb.txt");
    // Compares counts alone: each note must reach the machine file, so that a user who sees just
    // that file still learns which values are defaults.
    EXPECT_EQ(machine.at("notes").size(), b.notes.size());
    EXPECT_EQ(machine.at("usb_host").at("hosts").size(), 1u);
}

}  // namespace

namespace {

// Mangled dumps (cut anywhere, lines dropped, doubled or garbled) either import as a bus that reads
// back the same, or are refused with an import_error that names a place; nothing else may happen.
TEST(LsusbMangledText, EveryCutOrGarbledDumpIsImportedWholeOrRefusedByPlace) {
    const std::string dell = fixture("dell-dm051-ich7.lsusb.txt").text;
    const std::string tree = fixture("hubs-in-tiers.lsusb-t.txt").text;
    std::vector<std::pair<std::string, std::string>> inputs;
    // Cuts the dump short at each multiple of 211 bytes, which lands at varying places within
    // lines and descriptors. The first cut leaves an empty text.
    for (size_t cut = 0; cut < dell.size(); cut += 211) inputs.emplace_back(dell.substr(0, cut), "");
    // The tree belongs to another machine than the dump, so its buses and devices don't match, and
    // the importer has to cope with that as well. The cut at 0 gives an empty string, which the
    // loop below passes on as "no tree", so this input is the plain dump.
    for (size_t cut = 0; cut < tree.size(); cut += 13) inputs.emplace_back(dell, tree.substr(0, cut));
    // A fixed seed gives the same 150 texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator on 32 bits, where the overflow of the unsigned product is
    // the intended modulus. The comma first updates the seed and then returns bits 8 to 31,
    // because the low bits of such a generator repeat after a few steps: the lowest one just
    // alternates.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
    for (int k = 0; k < 150; ++k) {
        std::string text = dell;
        for (int edit = 0; edit < 4; ++edit) {
            const size_t at = next() % text.size();
            // This is npos in a last line without a newline, so case 0 then erases up to the end
            // of the text. Otherwise the newline itself stays, and the next line remains a line of
            // its own.
            const size_t line_end = text.find('\n', at);
            switch (next() % 4) {
            case 0: text.erase(at, (line_end == std::string::npos ? text.size() : line_end) - at); break;   // rest of a line gone
            case 1: text.insert(at, text.substr(at, std::min<size_t>(200, text.size() - at))); break;     // a piece twice
            case 2: text[at] = static_cast<char>(next() & 0xFF); break;                                     // a byte garbled
            // Starts with a newline, so the count stands on its own line even when the position is
            // in the middle of one, whose rest then follows as another line.
            default: text.insert(at, "\n  bNumInterfaces 99\n"); break;                                      // a wrong count
            }
        }
        inputs.emplace_back(text, "");
    }
    size_t imported = 0, refused = 0;
    for (const auto& [verbose, t] : inputs) {
        try {
            // The names v.txt and t.txt are what a refusal must begin with below.
            const bus_import b = import_lsusb({"v.txt", verbose}, t.empty() ? std::nullopt : std::optional(named_text{"t.txt", t}));
            // Sends the imported bus through the whole machine file and back, so a mangled text
            // must not lead to a bus that the writer or the reader can't handle.
            EXPECT_TRUE(read_usb_bus(nlohmann::json::parse(machine_text(b)).at("usb_host")) == b.bus);
            ++imported;
        } catch (const import_error& e) {
            const std::string what = e.what();
            // rfind with position 0 tests whether the message starts with the file name. An
            // exception of another type isn't caught here, so it ends the loop and fails the test.
            EXPECT_TRUE(what.rfind("v.txt", 0) == 0 || what.rfind("t.txt", 0) == 0 || what.find("buses") != std::string::npos) << what;
            ++refused;
        }
    }
    // Guards the test itself: if all the inputs went one way, the checks on the other way would
    // have passed without running.
    EXPECT_GT(imported, 0u);
    EXPECT_GT(refused, 0u);
}

}  // namespace
