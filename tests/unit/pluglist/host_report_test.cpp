// The host report: header, heading, device and interface rows, column by column.
#include "pluglist/host_report.h"

#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/fake_usb_driver.h"
#include "tests/unit/pluglist/pluglist_test_support.h"
#include "tests/unit/row_name.h"

namespace {
// Checks the text show_host writes for a scripted USB host, mostly as whole lines so that a
// shifted column fails. A test fills the global usb with hosts and devices as register values,
// calls show_host with a host index and a flag telling whether that host was asked for, and reads
// the text with report(). Looked-up names appear as recognisable answers such as Name PCI 8086h.
// Some tests also read usb.calls or lookup_arguments() to see what was asked and in which order.
// show_host returns 1 for a host that exists and 0 for one that does not.
const std::string HEADING = cp437(
    "                DEVICES                                   INTERFACES           \n"
    "═════════════════════════════════════════════  ════════════════════════════════\n"
    "                           L                C  I A                O            \n"
    "ADRS                       o         P      o  n l                w            \n"
    "════   (hex)               S         o BUS  n  t t                n            \n"
    "Test VEND PROD     Sub Pro p USB HUB r POWR f  f I                e     Sub Pro\n"
    "RWak  ID   ID  Cls Cls col d VER ADR t (mA) g  c n  DESCRIPTION   d Cls Cls col\n"
    "════ ════ ════ ═══ ═══ ═══ ═ ═══ ═══ ═ ════ ═  ═ ═ ══════════════ ═ ═══ ═══ ═══\n");
// Stands between two devices and not before the first, which lets device_lines use it to find the
// second device.
const std::string SEPARATOR =
    cp437("──── ──── ──── ─── ─── ─── ─ ─── ─── ─ ──── ─  ─ ─ ────────────── ─ ─── ─── ───\n");
// CDh is the double horizontal line in code page 437, one byte a column, so 79 of them span the
// full width.
const std::string RULE = std::string(79, '\xCD') + "\n";

// The four values of each register set are AX, BX, CX and DX. In info, the low digit of BX is the
// controller type and the next one the bus; CX 020Bh is 2 ports in the high byte and IRQ 0Bh = 11
// in the low one.
fake_host uhci_host() {
    fake_host h;
    h.info = {0, 0x0011, 0x020B, 0};  // UHCI on PCI, IRQ 11, 2 ports
    h.pci = {0, 0x8086, 0x7112, 0};
    fake_device root;
    root.status = {0, 0x0401, 0, 0};  // "R", configuration 1
    root.ids = {0, 0x8086, 0x7112, 0};
    // BX has the class in its low byte and the subclass above it. CX has the USB version in its
    // high byte, 10h for 1.0, and the protocol in the low one.
    root.classes = {0, 0x0009, 0x1000, 0};
    // CX = 1 marks a self-powered device and shows as the s before the current.
    root.power = {0, 0, 1, 0};
    root.interfaces[{0, 0}] = {0x0009, 0x0000};
    h.devices[1] = root;
    return h;
}

// The interface entries have gaps on purpose, so the same device serves the tests of the layout
// and of the scan.
fake_device mouse() {
    fake_device d;
    d.status = {0, 0x0801, 0, 0};       // "T", configuration 1
    d.ids = {0, 0x046D, 0xC00E, 0};
    d.classes = {0, 0x0000, 0x1100, 1};  // USB 1.1, low speed
    d.hub = {0, 0x0101, 0, 0};           // hub 1, port 1
    d.power = {0, 100, 0, 0};
    // BX 0103h is class 3, subclass 1. The low byte of CX is protocol 2, and the two bits of its
    // high byte give the two marks.
    d.interfaces[{0, 0}] = {0x0103, 0x0302};  // 3/1/2, "*" and "Y"
    // Setting 1 is missing, yet this row must appear, because the settings of interface 0 are all
    // tried.
    d.interfaces[{0, 2}] = {0x0003, 0x0000};
    d.interfaces[{1, 0}] = {0x0003, 0x0001};
    d.interfaces[{1, 2}] = {0x0003, 0x0002};  // behind a missing setting 1: never shown
    d.interfaces[{3, 0}] = {0x0008, 0x0000};  // behind a missing interface 2: never asked
    return d;
}

class HostReport : public pluglist_test {};

TEST_F(HostReport, WholeReportOfAHostKeepsEveryColumnInPlace) {
    usb.hosts[0] = uhci_host();
    usb.hosts[0].devices[2] = mouse();
    EXPECT_EQ(show_host(0, 1), 1);
    // The vendor name of a device takes the left half of its second line. For the root hub that
    // half stands alone; for the mouse the second interface row fills the right half, and its
    // third row starts with blanks. The mouse's descriptions show the six numbers passed to the
    // lookup: class, subclass and protocol of the device, 0,0,0, then those of the interface,
    // 3,1,2.
    std::string expected =
        "\n"
        "                               DEVICE ADDRESSES\n" + RULE +
        " Host Index:  0  Host Type: UHCI  Bus Type: PCI   IRQ#: 11  Root Hub Ports: 2\n"
        " Vendor: 8086h = Name PCI 8086h                             Product: 7112h\n" + RULE + HEADING +
        //         1         2         3         4         5         6         7
        //123456789012345678901234567890123456789012345678901234567890123456789012345678
        "  1R 8086 7112   9   0   0 . 1.0 ... . s  0 1  0 0 Root Hub       .   9   0   0\n"
        "     Name PCI 8086h                          \n" + SEPARATOR +
        "  2T 046D C00E   0   0   0 Y 1.1   1 1  100 1  0 0*0,0,0,3,1,2    Y   3   1   2\n"
        "     Name USB 046Dh                              2 0,0,0,3,0,0    .   3   0   0\n"
        "                                               1 0 0,0,0,3,0,1    .   3   0   1\n"
        "\n";
    EXPECT_EQ(report(), expected);
}
}  // namespace

namespace {
class MissingHost : public pluglist_test {};

struct missing_host_case {
    const char* name;
    uint8_t host;
    std::string rule;
};
void PrintTo(const missing_host_case& c, std::ostream* os) { *os << c.name; }

class AskedForMissingHost : public pluglist_test, public testing::WithParamInterface<missing_host_case> {};

// The notice has 29 characters with a one-digit index and 30 with two digits, and the rule must
// grow with it.
TEST_P(AskedForMissingHost, GetsAFramedNoticeWithARuleAsWideAsItsLine) {
    const missing_host_case& c = GetParam();
    EXPECT_EQ(show_host(c.host, 1), 0);
    EXPECT_EQ(report(), "\n" + c.rule + "\nHost Index " + std::to_string(c.host) + " does not exist!!\n" + c.rule + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, AskedForMissingHost, testing::Values(
    missing_host_case{"one_digit", 7, std::string(29, '\xCD')},
    missing_host_case{"two_digits", 12, std::string(30, '\xCD')}), row_name());

// With the flag 0 a missing host is passed over in silence, so only the return value tells of it.
TEST_F(MissingHost, HostNotAskedForWritesNothing) {
    EXPECT_EQ(show_host(3, 0), 0);
    EXPECT_EQ(report(), "");
}

class HostLine : public pluglist_test {};

struct host_type_case {
    const char* name;
    uint16_t bx;
    const char* type_and_bus;
};
void PrintTo(const host_type_case& c, std::ostream* os) { *os << c.name; }

class HostLineType : public pluglist_test, public testing::WithParamInterface<host_type_case> {};

TEST_P(HostLineType, ControllerTypeAndBusOutsideTheKnownValuesShowUnkn) {
    const host_type_case& c = GetParam();
    // Naming hosts[9] creates the host, and it has no devices; its header must still appear and
    // the call return 1. CX 0F05h gives 15 ports and IRQ 5.
    usb.hosts[9].info = {0, c.bx, 0x0F05, 0};
    EXPECT_EQ(show_host(9, 1), 1);
    std::string line = " Host Index:  9  Host Type: " + std::string(c.type_and_bus) + "  IRQ#:  5  Root Hub Ports: 15\n";
    EXPECT_NE(report().find(line), std::string::npos);
}

// Type and bus are read from separate digits of BX: 0014h has the unknown type 4 on a known bus,
// 0003h the known type 3 on an unknown one. An unknown half must not spoil the other.
INSTANTIATE_TEST_SUITE_P(Table, HostLineType, testing::Values(
    host_type_case{"uhci_on_pci", 0x0011, "UHCI  Bus Type: PCI "},
    host_type_case{"ohci_on_pci", 0x0012, "OHCI  Bus Type: PCI "},
    host_type_case{"ehci_on_no_pci", 0x0003, "EHCI  Bus Type: Unkn"},
    host_type_case{"type_0", 0x0010, "Unkn  Bus Type: PCI "},
    host_type_case{"type_4", 0x0014, "Unkn  Bus Type: PCI "},
    host_type_case{"type_15", 0x000F, "Unkn  Bus Type: Unkn"}), row_name());

class DeviceRow : public pluglist_test {
protected:
    // The device line and vendor line of a device at address 2 behind a plain root hub.
    std::string device_lines(const fake_device& d) {
        usb.hosts[0] = uhci_host();
        usb.hosts[0].devices[2] = d;
        show_host(0, 1);
        std::string out = report();
        // Only the root hub comes before address 2, so the first separator ends its rows and all
        // that follows belongs to the tested device. If there is none, the empty string makes the
        // comparison fail instead of substr throwing.
        size_t at = out.find(SEPARATOR);
        return at == std::string::npos ? "" : out.substr(at + SEPARATOR.size());
    }
};

struct device_columns_case {
    const char* name;
    uint16_t status_bx;
    uint16_t speed_dx;
    uint16_t hub_bx;
    uint16_t power_cx;
    const char* columns;
};
void PrintTo(const device_columns_case& c, std::ostream* os) { *os << c.name; }

class DeviceRowColumns : public DeviceRow, public testing::WithParamInterface<device_columns_case> {};

TEST_P(DeviceRowColumns, FlagLetterSpeedHubAndPowerFollowTheirBits) {
    const device_columns_case& c = GetParam();
    fake_device d;
    d.status = {0, c.status_bx, 0, 0};
    d.ids = {0, 0x0001, 0x0002, 0};
    d.classes = {0, 0x0607, 0x2005, c.speed_dx};
    d.hub = {0, c.hub_bx, 0, 0};
    d.power = {0, 500, c.power_cx, 0};
    // The first 45 columns are the device half of the line; the interface half is left out, as
    // this device has no interfaces.
    EXPECT_EQ(device_lines(d).substr(0, 45), c.columns);
}

// The flag bits are 0800h for T, 0400h for R and 0200h for r, and the highest one set wins: 0E02h
// has all three and shows T. The low byte is the configuration; 12 fills the blank before its
// column and so touches the 500. In the hub value the low byte is the hub's address and the high
// byte the port, 0C0Ah being hub 10, port 12, while 00FFh means no hub.
INSTANTIATE_TEST_SUITE_P(Table, DeviceRowColumns, testing::Values(
    device_columns_case{"test_mode_on_no_hub", 0x0E02, 0, 0x00FF, 0, "  2T 0001 0002   7   6   5 . 2.0 ... .  500 2"},
    device_columns_case{"wakeup_enabled_self_powered", 0x0602, 0, 0x0301, 1, "  2R 0001 0002   7   6   5 . 2.0   1 3 s500 2"},
    device_columns_case{"wakeup_capable_low_speed", 0x0202, 1, 0x0C0A, 0, "  2r 0001 0002   7   6   5 Y 2.0  1012  500 2"},
    device_columns_case{"no_flag_configuration_12", 0x000C, 0, 0x0001, 0, "  2  0001 0002   7   6   5 . 2.0   1 0  50012"}),
    row_name());

TEST_F(DeviceRow, EnumeratingDeviceGetsTheDottedPlaceholderAndNothingElse) {
    fake_device d = mouse();
    // 8000h alone marks a device still being enumerated. The other registers keep the mouse's
    // values, so any of them showing up in the row would be noticed.
    d.status = {0, 0x8000, 0, 0};
    EXPECT_EQ(device_lines(d),
              "  2  .... .... ... ... ... . ... ... . .... .  . . Enumerating    . ... ... ...\n\n");
    // Address 2 may get only the status call; the IDs, classes and interfaces must not even be
    // asked for.
    for (const usb_request_block& rq : usb.calls)
        if (rq.address == 2) EXPECT_EQ(rq.function, USB_FN_DEVICE_STATUS);
}

struct reset_error_case {
    const char* name;
    uint8_t stage;
    // Null where no lookup may take place.
    const char* looked_up;
    const char* text;
};
void PrintTo(const reset_error_case& c, std::ostream* os) { *os << c.name; }

class DeviceRowResetError : public DeviceRow, public testing::WithParamInterface<reset_error_case> {};

TEST_P(DeviceRowResetError, BadAndTwoErrorLinesInPlaceOfTheRest) {
    const reset_error_case& c = GetParam();
    fake_device d = mouse();
    // 0901h is 0800h for T, 0100h for the failed reset and configuration 1. CX carries the stage
    // and DX the error code.
    d.status = {0, 0x0901, c.stage, 0x0BAD};  // "T", reset failed, configuration 1
    std::string lines = device_lines(d);
    // Right-aligned in 4 columns. Bad!, the stage, a blank and the 5 characters of 0BADh make 14,
    // the exact width of the description column.
    std::string stage4 = std::string(4 - std::to_string(c.stage).size(), ' ') + std::to_string(c.stage);
    EXPECT_EQ(lines, "  2T 046D C00E   0   0   0 Y 1.1   1 1  100 1  0 0*Bad!" + stage4 +
                         " 0BADh Y   3   1   2\n"
                         "     Error at Reset/Enumeration Stage " + std::to_string(c.stage) + "\n"
                         "     Error 0BADh = " + c.text + "\n\n");
    // Neither the device's description nor its vendor is looked up; the error text only
    // below stage 200.
    std::vector<std::string> expected = {"PCI 8086h", "PCI 8086h"};
    // The two PCI lookups before it are the vendor in the host's header and the vendor line of the
    // root hub. The error text comes after them, as address 2 is shown last.
    if (c.looked_up) expected.push_back(c.looked_up);
    EXPECT_EQ(lookup_arguments(), expected);
}

// Stages 3 and 4 lie on either side of the change from one error lookup to the other. 200 is the
// first stage with the fixed text, and 255 is the highest a byte can hold.
INSTANTIATE_TEST_SUITE_P(Table, DeviceRowResetError, testing::Values(
    reset_error_case{"stage_3_driver_code", 3, "Int14ErrorCode 0BADh", "Int14 0BADh   "},
    reset_error_case{"stage_4_transfer_status", 4, "TDStatusCode 0BADh", "TDSta 0BADh   "},
    reset_error_case{"stage_200_internal", 200, nullptr, "Internal/Undefined"},
    reset_error_case{"stage_255_internal", 255, nullptr, "Internal/Undefined"}), row_name());

TEST_F(DeviceRow, RootHubWithResetErrorKeepsItsDescription) {
    usb.hosts[0] = uhci_host();
    // 0101h drops the 0400h bit that uhci_host sets, so the R after the address is gone. The error
    // lines stand where the vendor name would, but the root hub keeps its own description instead
    // of Bad!.
    usb.hosts[0].devices[1].status = {0, 0x0101, 3, 0x0042};
    show_host(0, 1);
    std::string out = report();
    EXPECT_NE(out.find("  1  8086 7112   9   0   0 . 1.0 ... . s  0 1  0 0 Root Hub       .   9   0   0\n"
                       "     Error at Reset/Enumeration Stage 3\n"
                       "     Error 0042h = Int14 0042h   \n\n"),
              std::string::npos)
        << out;
}

TEST_F(DeviceRow, InterfaceScanAsksEverySettingOfInterface0AndStopsAtTheFirstGap) {
    usb.hosts[0] = uhci_host();
    usb.hosts[0].devices[2] = mouse();
    show_host(0, 1);
    std::vector<std::pair<int, int>> asked;
    // Only the interface calls to the mouse count; the root hub at address 1 is scanned in the
    // same way and would double the list.
    for (const usb_request_block& rq : usb.calls)
        if (rq.function == USB_FN_INTERFACE && rq.address == 2)
            asked.push_back({rq.interface, rq.setting});
    std::vector<std::pair<int, int>> expected;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int setting = 0; setting <= 255; ++setting) expected.push_back({0, setting});
    // Setting 1 of interface 1 is missing and ends that interface, and the missing interface 2
    // ends the scan. That makes 256 + 3 = 259 calls, and interface 3 is not reached.
    expected.insert(expected.end(), {{1, 0}, {1, 1}, {2, 0}});
    EXPECT_EQ(asked, expected);
}

TEST_F(DeviceRow, MissingFirstInterfaceLeavesTheVendorNameOnTheDeviceLine) {
    fake_device d = mouse();
    d.interfaces.clear();
    // Without a first interface row nothing ends the device line, so the vendor part with its 5
    // leading blanks follows the configuration directly.
    EXPECT_EQ(device_lines(d), "  2T 046D C00E   0   0   0 Y 1.1   1 1  100 1     Name USB 046Dh                          \n\n");
}

TEST_F(DeviceRow, RequestBlockKeepsInterfaceFieldsOutOfDeviceCalls) {
    usb.hosts[0] = uhci_host();
    usb.hosts[0].devices[2] = mouse();
    show_host(0, 1);
    // ASSERT is needed here, since the next lines read the first call and would run off an empty
    // vector.
    ASSERT_FALSE(usb.calls.empty());
    EXPECT_EQ(usb.calls[0].function, USB_FN_HOST_INFO);
    EXPECT_EQ(usb.calls[0].address, 0) << "function 2 needs only the host";
    for (const usb_request_block& rq : usb.calls) {
        // Reading the block through a byte pointer also covers bytes that have no field name.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&rq);
        // Five offsets may carry values; each other byte must be 0 in every call of the whole
        // report, interface calls included.
        for (size_t i = 0; i < sizeof rq; ++i)
            if (i != 0 && i != 2 && i != 3 && i != 4 && i != 6) EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;
    }
}
}  // namespace
