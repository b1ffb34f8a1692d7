// The printer ports model: port test, status, Device ID, write and read with their AX and CX.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pcsim/devices/epson_remote.h"
#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/printer_ports.h"
#include "tests/unit/row_name.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pcsim::devices;

// LPT1 an HP-like printer, LPT2 served by IOCTL only, LPT3 an Epson printer, LPT5 a port that
// is named but not served, LPT6 a printer whose driver gives a short count, LPT7 one that fails.
const char* const PORTS = R"({
  "ports": {
    "LPT1": {"attached": {"kind": "device_id_only", "device_id": "MFG:HP;MDL:Deskjet 990C;CLS:PRINTER;"}},
    "LPT2": {"served": "ioctl", "status": "0x10", "attached": {"kind": "device_id_only", "device_id": "CLS:PRINTER;"}},
    "LPT3": {"served": "int17", "attached": {"kind": "epson", "device_id": "MFG:EPSON;CMD:ESCPL2;CLS:PRINTER;",
             "iq_reply": "IQ:3C32281E;\f"}},
    "LPT5": {"served": "none", "status": "0x90", "attached": {"kind": "device_id_only", "device_id": "CLS:PRINTER;"}},
    "LPT6": {"attached": {"kind": "device_id_only", "device_id": "MFG:HP;CLS:PRINTER;", "device_id_ax": "0x0009", "device_id_cx": 10}},
    "LPT7": {"attached": {"kind": "epson", "write_fails": true, "reads_empty": true, "iq_reply": "IQ:;"}},
    "LPT8": {}
  }
})";

// Each call parses PORTS anew, so a test starts with no replies queued. A test that writes and
// then reads must keep one model in a variable, because the queued bytes live in it.
printer_driver_model ports() { return read_printer_driver(nlohmann::json::parse(PORTS)); }

// The from argument skips leading bytes, such as the two length bytes of a Device ID; it must not
// exceed b.size().
std::string text(const std::vector<uint8_t>& b, size_t from = 0) { return std::string(b.begin() + from, b.end()); }

TEST(PrinterPorts, InstallationCheckSwapsTheSignatures) {
    const auto r = xps_install_answer(ports());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ax, 0);
    EXPECT_EQ(r->bx, 0x5421);
    EXPECT_EQ(r->cx, 0x4C50);
    EXPECT_EQ(r->dx, 0xFFFF);
}

TEST(PrinterPorts, InstallationCheckCanStaySilentOrAnswerWrongly) {
    EXPECT_FALSE(xps_install_answer(read_printer_driver(nlohmann::json::parse(R"({"installation_check": "silent"})"))));
    // An object replaces only the registers it names: BX becomes 0x4C50 while AX keeps its normal
    // 0.
    const auto r = xps_install_answer(read_printer_driver(nlohmann::json::parse(R"({"installation_check": {"bx": "0x4C50"}})")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ax, 0);
    EXPECT_EQ(r->bx, 0x4C50);
}

// Port numbers count from 0 for LPT1.
struct port_test_case {
    const char* name;
    uint16_t port;
    uint16_t ax;
    uint16_t bx;
};
void PrintTo(const port_test_case& c, std::ostream* os) { *os << c.port; }

class PrinterPortTest : public testing::TestWithParam<port_test_case> {};

// AX and BX both tell a served port from one that is not, and DX returns the port asked about,
// even one as far out as 0xFFFE. A port with nothing attached still passes, since the check is
// about who serves the port and not about what is connected to it.
TEST_P(PrinterPortTest, AnswersOnlyPortsServedByTheInterrupt) {
    const xps_registers r = xps_port_test(ports(), GetParam().port);
    EXPECT_EQ(r.ax, GetParam().ax);
    EXPECT_EQ(r.bx, GetParam().bx);
    EXPECT_EQ(r.dx, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Table, PrinterPortTest, testing::Values(
    port_test_case{"lpt1_served_by_default", 0, XPS_OK, 0x5421},
    port_test_case{"lpt2_served_by_ioctl", 1, XPS_ERR_NOT_SERVED, 0x4C50},
    port_test_case{"lpt3_served_by_int17", 2, XPS_OK, 0x5421},
    port_test_case{"lpt4_not_named", 3, XPS_ERR_NOT_SERVED, 0x4C50},
    port_test_case{"lpt5_served_by_none", 4, XPS_ERR_NOT_SERVED, 0x4C50},
    port_test_case{"lpt8_nothing_attached", 7, XPS_OK, 0x5421},
    port_test_case{"lpt9_not_named", 8, XPS_ERR_NOT_SERVED, 0x4C50},
    port_test_case{"beyond_the_nine_ports", 9, XPS_ERR_NOT_SERVED, 0x4C50},
    port_test_case{"port_fffeh", 0xFFFE, XPS_ERR_NOT_SERVED, 0x4C50}), row_name());

TEST(PrinterPorts, IoctlQueryAnswersOnlyTheIoctlPortsAndOnlyCategory05Function60) {
    const printer_driver_model m = ports();
    // The last argument has the category in its high byte and the function in its low byte: 0x0565
    // fails on the function, 0x0860 on the category. LPT1 names no "served" value and answers here
    // as well as in the interrupt's port test.
    EXPECT_TRUE(xps_ioctl_query(m, 0, 0x0560));
    EXPECT_TRUE(xps_ioctl_query(m, 1, 0x0560));
    EXPECT_FALSE(xps_ioctl_query(m, 2, 0x0560));
    EXPECT_FALSE(xps_ioctl_query(m, 0, 0x0565));
    EXPECT_FALSE(xps_ioctl_query(m, 0, 0x0860));
    EXPECT_FALSE(xps_ioctl_query(m, 3, 0x0560));
}

TEST(PrinterPorts, StatusIsTheMachineFilesByteAndUnnamedPortsAreLeftToTheBios) {
    printer_driver_model m = ports();
    // LPT1 gives no status in PORTS, so 0x90 is the default for a port with a printer. Status does
    // not depend on "served": LPT5 is served by none and still reports its byte.
    EXPECT_EQ(xps_status(m, 0), 0x90);
    EXPECT_EQ(xps_status(m, 1), 0x10);
    EXPECT_EQ(xps_status(m, 4), 0x90);
    EXPECT_EQ(xps_status(m, 7), XPS_STATUS_EMPTY_PORT);
    EXPECT_FALSE(xps_status(m, 3));
    EXPECT_FALSE(xps_status(m, 9));
}

TEST(PrinterPorts, DeviceIdCarriesItsLengthBytesAndIsCutToTheLengthAsked) {
    printer_driver_model m = ports();
    const xps_transfer whole = xps_device_id(m, 0, 1022);
    EXPECT_EQ(whole.ax, XPS_OK);
    // The ID text has 36 bytes. The count in front of it takes two more, high byte first, and
    // includes itself, which makes 38.
    ASSERT_EQ(whole.cx, 38);
    EXPECT_EQ(whole.bytes[0], 0);
    EXPECT_EQ(whole.bytes[1], 38);
    EXPECT_EQ(text(whole.bytes, 2), "MFG:HP;MDL:Deskjet 990C;CLS:PRINTER;");
    // Nine bytes are room for the two count bytes and "MFG:HP;".
    const xps_transfer cut = xps_device_id(m, 0, 9);
    EXPECT_EQ(cut.cx, 9);
    EXPECT_EQ(cut.bytes.size(), 9u);
    EXPECT_EQ(xps_device_id(m, 0, 0).bytes.size(), 0u);
}

TEST(PrinterPorts, DeviceIdAnswerCanBeAShortCountWithAx0009) {
    printer_driver_model m = ports();
    const xps_transfer t = xps_device_id(m, 5, 1022);
    // The whole ID of LPT6 would take 21 bytes with its count. The machine file's device_id_cx of
    // 10 limits the bytes handed over as well as CX, so the two agree.
    EXPECT_EQ(t.ax, XPS_TIMEOUT);
    EXPECT_EQ(t.cx, 10);
    EXPECT_EQ(t.bytes.size(), 10u);
}

struct refusing_port_case {
    const char* name;
    uint16_t port;
    uint16_t ax;
};
void PrintTo(const refusing_port_case& c, std::ostream* os) { *os << c.port; }

class PrinterPortTransfers : public testing::TestWithParam<refusing_port_case> {};

// Two refusals are kept apart: a port that is not served gives XPS_ERR_NOT_SERVED, while a served
// port with nothing attached gives XPS_TIMEOUT. The ID and read counts are 0 for both.
TEST_P(PrinterPortTransfers, RefusedUnlessServedAndAttached) {
    printer_driver_model m = ports();
    const uint8_t data[1] = {'x'};
    const uint16_t port = GetParam().port;
    EXPECT_EQ(xps_device_id(m, port, 100).ax, GetParam().ax);
    EXPECT_EQ(xps_device_id(m, port, 100).cx, 0);
    EXPECT_EQ(xps_write(m, port, data, 1).ax, GetParam().ax);
    EXPECT_EQ(xps_read(m, port, 100).ax, GetParam().ax);
    EXPECT_EQ(xps_read(m, port, 100).cx, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PrinterPortTransfers, testing::Values(
    refusing_port_case{"lpt5_served_by_none", 4, XPS_ERR_NOT_SERVED},
    refusing_port_case{"lpt4_not_named", 3, XPS_ERR_NOT_SERVED},
    refusing_port_case{"beyond_the_nine_ports", 9, XPS_ERR_NOT_SERVED},
    refusing_port_case{"lpt8_nothing_attached", 7, XPS_TIMEOUT}), row_name());

TEST(PrinterPorts, EpsonAnswerArrivesThroughReadsWithAShortCount) {
    printer_driver_model m = ports();
    const xps_transfer w = xps_write(m, 2, EPSON_INK_QUANTITY.data(), static_cast<uint16_t>(EPSON_INK_QUANTITY.size()));
    EXPECT_EQ(w.ax, XPS_OK);
    EXPECT_EQ(w.cx, 32);
    // The 13 bytes are the 12 visible characters and a form feed, which the JSON parser makes from
    // the \f in the raw string.
    EXPECT_EQ(w.note, "remote IQ, 13 reply bytes queued");
    const xps_transfer r = xps_read(m, 2, 511);
    // A read that gets fewer bytes than it asked for ends in a timeout, here 13 of 511, yet those
    // bytes are delivered. A caller has to go by CX, not AX, to see what arrived.
    EXPECT_EQ(r.ax, XPS_TIMEOUT);
    EXPECT_EQ(r.cx, 13);
    EXPECT_EQ(text(r.bytes), "IQ:3C32281E;\f");
    const xps_transfer again = xps_read(m, 2, 511);
    EXPECT_EQ(again.cx, 0);
}

TEST(PrinterPorts, ReadFillingTheBufferExactlyIsNoTimeout) {
    printer_driver_model m = ports();
    xps_write(m, 2, EPSON_INK_QUANTITY.data(), static_cast<uint16_t>(EPSON_INK_QUANTITY.size()));
    // The reply has 13 bytes, but AX depends on the request: four asked and four delivered is a
    // complete read.
    const xps_transfer r = xps_read(m, 2, 4);
    EXPECT_EQ(r.ax, XPS_OK);
    EXPECT_EQ(text(r.bytes), "IQ:3");
}

TEST(PrinterPorts, FailingWritesAndEmptyReads) {
    printer_driver_model m = ports();
    const xps_transfer w = xps_write(m, 6, EPSON_INK_QUANTITY.data(), static_cast<uint16_t>(EPSON_INK_QUANTITY.size()));
    EXPECT_EQ(w.ax, XPS_TIMEOUT);
    EXPECT_EQ(w.cx, 0);
    const xps_transfer r = xps_read(m, 6, 511);
    EXPECT_EQ(r.ax, XPS_TIMEOUT);
    EXPECT_EQ(r.cx, 0);
}

TEST(PrinterPorts, HpLikePrinterTakesPrintDataAndSendsNothingBack) {
    printer_driver_model m = ports();
    // These 32 bytes make the Epson printer queue a reply; this one takes them as print data.
    // XPS_OK on a write therefore does not promise that anything can be read.
    EXPECT_EQ(xps_write(m, 0, EPSON_INK_QUANTITY.data(), 32).ax, XPS_OK);
    const xps_transfer r = xps_read(m, 0, 511);
    EXPECT_EQ(r.ax, XPS_TIMEOUT);
    EXPECT_EQ(r.cx, 0);
}

}  // namespace

// A kind from outside the built-in ones: it echoes each write back through reads.
class echo_printer final : public attached_printer {
public:
    explicit echo_printer(uint8_t status) : status_(status) {}
    uint8_t status() override { return status_; }
    xps_transfer device_id(uint16_t) override { return xps_refused(XPS_TIMEOUT, "no Device ID"); }
    xps_transfer write(const uint8_t* data, uint16_t length) override {
        // Assigning replaces what an earlier write left, so the echo is of the latest write and
        // not of several joined together.
        pending_.assign(data, data + length);
        xps_transfer t;
        t.cx = length;
        return t;
    }
    xps_transfer read(uint16_t max) override { return xps_read_answer(std::move(pending_), max, "echo"); }
    // The copy constructor duplicates pending_ too, so a clone starts with the same unread bytes
    // and then drains its own buffer.
    std::unique_ptr<attached_printer> clone() const override { return std::make_unique<echo_printer>(*this); }

private:
    uint8_t status_;
    std::vector<uint8_t> pending_;
};

// Asking the reader for "loud" makes that field acceptable; one that is not asked for, such as
// device_id, ends in a config_error. The status stands beside "attached" in the machine file, not
// among the kind's own fields, so it reaches the returned builder as an argument.
printer_builder read_echo_printer(field_reader& r) {
    r.flag("loud", false);
    return [](uint8_t status) { return std::make_unique<echo_printer>(status); };
}

// This is constructed during static initialisation, before the tests run, so "echo" is known to
// the tests of this program, including the one that lists the kinds.
const printer_kind_registration echo_kind{"echo", &read_echo_printer};

TEST(PrinterPorts, RegisteredKindIsReadWithItsOwnFieldsAndAnswersThePortFunctions) {
    printer_driver_model m = read_printer_driver(
        nlohmann::json::parse(R"({"ports": {"LPT4": {"status": "0x18", "attached": {"kind": "echo", "loud": true}}}})"));
    EXPECT_EQ(xps_status(m, 3), 0x18);
    const uint8_t data[] = {'p', 'i', 'n', 'g'};
    EXPECT_EQ(xps_write(m, 3, data, 4).cx, 4);
    const xps_transfer r = xps_read(m, 3, 3);
    EXPECT_EQ(r.ax, XPS_OK);
    EXPECT_EQ(text(r.bytes), "pin");
    EXPECT_EQ(r.note, "echo");
    EXPECT_THROW(read_printer_driver(nlohmann::json::parse(R"({"ports": {"LPT4": {"attached": {"kind": "echo", "device_id": "X"}}}})")),
                 config_error);
}

TEST(PrinterPorts, UnknownKindIsRefusedNamingEveryKindThatIsThere) {
    try {
        read_printer_driver(nlohmann::json::parse(R"({"ports": {"LPT1": {"attached": {"kind": "laser"}}}})"));
        // Without this line the test would pass when no exception is thrown.
        ADD_FAILURE() << "accepted";
    } catch (const config_error& e) {
        EXPECT_EQ(e.field, "ports.LPT1.attached.kind");
        EXPECT_EQ(e.problem, "unknown value \"laser\"");
        // The list is alphabetical and includes registered kinds such as "echo", so registering
        // another kind in this program changes the expected text.
        EXPECT_EQ(e.allowed, "\"device_id_only\", \"echo\", \"epson\"");
    }
}

TEST(PrinterPorts, EachCopyOfAModelHasPrintersOfItsOwn) {
    printer_driver_model first = ports();
    printer_driver_model second = first;
    xps_write(first, 2, EPSON_INK_QUANTITY.data(), static_cast<uint16_t>(EPSON_INK_QUANTITY.size()));
    // The write came after the copy, so its 13 bytes belong to first alone. Reading second before
    // first matters: a shared printer would hand them over here.
    EXPECT_EQ(xps_read(second, 2, 511).cx, 0);
    EXPECT_EQ(xps_read(first, 2, 511).cx, 13);
}
