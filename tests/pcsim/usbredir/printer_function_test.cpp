// The USB printer's answers on its pipes, over pcsim's own printer models (and a recording printer
// where what matters is which bytes reach the printer in which write).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pcsim/devices/epson_remote.h"
#include "pcsim/devices/scripted_printers.h"
#include "pcsim/usbredir/printer_function.h"
#include "tests/unit/row_name.h"

namespace pcsim::usbredir {
namespace {

using bytes = std::vector<uint8_t>;
using devices::printer_script;

// 36 characters, so with its two length bytes the Device ID is 38 (0026h) long.
const std::string HP_TEXT = "MFG:HP;MDL:DESKJET 990C;CLS:PRINTER;";
// The fields are request type, request, value, index and length, as in a USB setup packet. Type
// A1h is a class request to an interface that returns data; 21h, used for the soft reset, is one
// without data to return.
const control_setup GET_DEVICE_ID{0xA1, PRINTER_GET_DEVICE_ID, 0, 0x0000, 1023};
const control_setup GET_PORT_STATUS{0xA1, PRINTER_GET_PORT_STATUS, 0, 0, 1};
const control_setup SOFT_RESET{0x21, PRINTER_SOFT_RESET, 0, 0, 0};
// The standard SET_CONFIGURATION with value 1. The bulk pipes stall until it has been sent, so the
// bulk tests start with it.
const control_setup CONFIGURE{0x00, 9, 1, 0, 0};
// SET_FEATURE on an endpoint (type 02h), feature 0 being the endpoint halt; the index names the
// endpoint. CLEAR_FEATURE below differs in the request number alone.
const control_setup HALT_OUT{0x02, 3, 0, BULK_OUT_ENDPOINT, 0};
const control_setup CLEAR_HALT_OUT{0x02, 1, 0, BULK_OUT_ENDPOINT, 0};

// Puts the two length bytes of an IEEE 1284 Device ID before the text. They are high byte first,
// unlike USB's own fields, and count themselves: a text of 36 characters gives 00 26. The text
// must stay below 65534 characters for the length to fit.
bytes with_length(const std::string& text) {
    const size_t n = text.size() + 2;
    bytes b{static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

printer_script script_with(const std::string& text, uint8_t status = devices::XPS_STATUS_READY) {
    printer_script s;
    s.status = status;
    s.device_id = with_length(text);
    return s;
}

printer_identity bidirectional() { return identity_from_device_id(HP_TEXT, 0, 1, PRINTER_PROTOCOL_BIDIRECTIONAL); }

// Keeps every write it is given as one entry, takes them all.
class recording_printer final : public devices::attached_printer {
public:
    std::vector<bytes> writes;
    // While set, write() takes nothing and records nothing. The tests change it after the function
    // is built, which works because the function talks to this very object and not to a clone.
    bool refuse = false;
    uint8_t status() override { return devices::XPS_STATUS_READY; }
    devices::xps_transfer device_id(uint16_t) override { return devices::xps_refused(devices::XPS_TIMEOUT, "none"); }
    devices::xps_transfer write(const uint8_t* data, uint16_t length) override {
        if (refuse) return devices::xps_refused(devices::XPS_TIMEOUT, "busy");
        // One entry per call, so the tests can tell one long write from several short ones.
        writes.emplace_back(data, data + length);
        devices::xps_transfer t;
        // CX is the count of bytes taken; the full length means nothing is left over to be offered
        // again.
        t.cx = length;
        return t;
    }
    devices::xps_transfer read(uint16_t max) override { return devices::xps_read_answer({}, max, ""); }
    std::unique_ptr<attached_printer> clone() const override { return std::make_unique<recording_printer>(*this); }
};

// One call stands for one packet on the bulk OUT pipe, so the size of b decides whether it is a
// full packet (64 bytes) or a short one.
bulk_answer send(printer_function& f, const bytes& b) { return f.bulk_out(b.data(), b.size()); }

TEST(PrinterFunction, DeviceIdAnswersTheLengthBytesThenTheText) {
    devices::device_id_printer printer(script_with(HP_TEXT));
    printer_function f(printer, bidirectional());
    const control_answer a = f.control(GET_DEVICE_ID, nullptr, 0);
    EXPECT_FALSE(a.stall);
    EXPECT_EQ(a.data, with_length(HP_TEXT));
    EXPECT_EQ(a.data[0], 0x00);
    // The length fits in the low byte, 38, which is why the high byte above is 0.
    EXPECT_EQ(a.data[1], HP_TEXT.size() + 2);
}

TEST(PrinterFunction, DeviceIdIsCutToTheLengthAsked) {
    devices::device_id_printer printer(script_with(HP_TEXT));
    printer_function f(printer, bidirectional());
    control_setup two = GET_DEVICE_ID;
    two.length = 2;
    // A host may ask for the two length bytes first to learn how much to request. They must still
    // give the full 38, not the 2 bytes returned.
    EXPECT_EQ(f.control(two, nullptr, 0).data, (bytes{0x00, static_cast<uint8_t>(HP_TEXT.size() + 2)}));
}

TEST(PrinterFunction, DeviceIdStallsWithoutOneOrForAnotherInterface) {
    // A script with no Device ID set: there is nothing to answer, so the request stalls instead of
    // returning an empty block.
    devices::device_id_printer silent{printer_script{}};
    printer_function none(silent, bidirectional());
    EXPECT_TRUE(none.control(GET_DEVICE_ID, nullptr, 0).stall);
    devices::device_id_printer printer(script_with(HP_TEXT));
    printer_function f(printer, bidirectional());
    control_setup other = GET_DEVICE_ID;
    // For this request the high byte of the index is the interface and the low byte the alternate
    // setting.
    other.index = 0x0100;   // interface 1
    EXPECT_TRUE(f.control(other, nullptr, 0).stall);
}

// The BIOS status byte (INT 17h) a printer reports and the USB port status byte it must turn into.
struct status_row {
    const char* name;
    uint8_t int17_status;
    uint8_t port_status;
};

class PortStatus : public testing::TestWithParam<status_row> {};

TEST_P(PortStatus, Table) {
    devices::device_id_printer printer(script_with(HP_TEXT, GetParam().int17_status));
    printer_function f(printer, bidirectional());
    EXPECT_EQ(f.control(GET_PORT_STATUS, nullptr, 0).data, bytes{GetParam().port_status});
}

// Bits 20h (paper out) and 10h (selected) pass through unchanged, while 08h is inverted: an I/O
// error in INT 17h, "not error" in the port status. So B0h gives 20h + 10h + 08h = 38h, and 18h
// gives 10h alone. Bits 80h and 40h are dropped.
INSTANTIATE_TEST_SUITE_P(Table, PortStatus,
                         testing::Values(status_row{"ready_is_selected_without_error", 0x90, 0x18},
                                         status_row{"paper_out_shows_paper_empty", 0xB0, 0x38},
                                         status_row{"io_error_clears_not_error", 0x18, 0x10},
                                         status_row{"offline_is_not_selected", 0x80, 0x08},
                                         status_row{"busy_and_ack_are_not_port_status", 0x40, 0x08}),
                         row_name{});

TEST(PrinterFunction, EpsonRemoteExchangeGoesOutOnBulkOutAndComesBackOnBulkIn) {
    const bytes reply = {'@', 'B', 'D', 'C', ' ', 'P', 'S', '\r', '\n', 'I', 'Q', ':', '2', 'A', ';', '\f'};
    devices::epson_settings settings;
    // The printer starts in packet mode, hence the exit sequence sent before the ink query.
    settings.packet_mode = true;
    settings.replies.iq = reply;
    devices::epson_remote_printer printer(script_with("MFG:EPSON;MDL:Stylus;"), settings);
    printer_function f(printer, bidirectional());
    ASSERT_FALSE(f.control(CONFIGURE, nullptr, 0).stall);
    // Nothing has been asked yet, so the pipe has no data. That is a NAK, try later, and not a
    // stall.
    EXPECT_EQ(f.bulk_in(64).verdict, bulk_verdict::nak);
    EXPECT_EQ(send(f, devices::EPSON_EXIT_PACKET_MODE).verdict, bulk_verdict::ack);
    EXPECT_EQ(send(f, devices::EPSON_INK_QUANTITY).verdict, bulk_verdict::ack);
    // The reply is 16 bytes. Reading 8 must leave the other 8 for the next read instead of
    // dropping them.
    const bulk_answer first = f.bulk_in(8);
    EXPECT_EQ(first.verdict, bulk_verdict::ack);
    EXPECT_EQ(first.data, bytes(reply.begin(), reply.begin() + 8));
    EXPECT_EQ(f.bulk_in(64).data, bytes(reply.begin() + 8, reply.end()));
    // Once the reply is used up the pipe goes back to NAK.
    EXPECT_EQ(f.bulk_in(64).verdict, bulk_verdict::nak);
}

TEST(PrinterFunction, SoftResetDropsTheRepliesNotYetSent) {
    devices::epson_settings settings;
    settings.replies.iq = bytes{'I', 'Q'};
    devices::epson_remote_printer printer(script_with("MFG:EPSON;"), settings);
    printer_function f(printer, bidirectional());
    f.control(CONFIGURE, nullptr, 0);
    // Leaves the two bytes of the reply waiting, which the reset note then counts.
    send(f, devices::EPSON_INK_QUANTITY);
    const control_answer reset = f.control(SOFT_RESET, nullptr, 0);
    EXPECT_FALSE(reset.stall);
    EXPECT_EQ(reset.note, "soft reset, 2 bytes to send dropped");
    EXPECT_EQ(f.bulk_in(64).verdict, bulk_verdict::nak);
}

TEST(PrinterFunction, PacketsReachThePrinterAsOneWriteEndedByAShortPacket) {
    recording_printer printer;
    printer_function f(printer, bidirectional());
    f.control(CONFIGURE, nullptr, 0);
    // 64 bytes fill a packet, so more may follow and the printer gets nothing yet. The 6-byte
    // packet is short and ends the transfer, giving one write of 70 bytes.
    const bytes full(64, 'a'), tail(6, 'b');
    EXPECT_EQ(send(f, full).verdict, bulk_verdict::ack);
    EXPECT_TRUE(printer.writes.empty());
    EXPECT_EQ(send(f, tail).verdict, bulk_verdict::ack);
    bytes whole = full;
    whole.insert(whole.end(), tail.begin(), tail.end());
    EXPECT_EQ(printer.writes, std::vector<bytes>{whole});
}

TEST(PrinterFunction, ATransferOfWholePacketsEndsWhenTheHostReads) {
    recording_printer printer;
    printer_function f(printer, bidirectional());
    f.control(CONFIGURE, nullptr, 0);
    send(f, bytes(64, 'a'));
    // With no short packet to end the transfer, the fresh read is what hands the 64 bytes to the
    // printer. It still gets a NAK because this printer has nothing to say.
    EXPECT_EQ(f.bulk_in(64).verdict, bulk_verdict::nak);
    EXPECT_EQ(printer.writes, std::vector<bytes>{bytes(64, 'a')});
}

TEST(PrinterFunction, AReadHeldSinceBeforeTheTransferDoesNotCutIt) {
    recording_printer printer;
    printer_function f(printer, bidirectional());
    f.control(CONFIGURE, nullptr, 0);
    EXPECT_EQ(f.bulk_in(64).verdict, bulk_verdict::nak);         // the read a host keeps pending
    send(f, bytes(64, 'a'));
    // bulk_in_again() repeats a read that was already pending, so it says nothing about the host
    // being done. Treated like a new read, it would split the job into writes of 64 and 22 bytes
    // instead of one of 86.
    EXPECT_EQ(f.bulk_in_again(64).verdict, bulk_verdict::nak);   // offered again between two packets
    EXPECT_TRUE(printer.writes.empty());
    send(f, bytes(22, 'b'));
    bytes whole(64, 'a');
    whole.insert(whole.end(), 22, 'b');
    EXPECT_EQ(printer.writes, std::vector<bytes>{whole});
}

TEST(PrinterFunction, APrinterThatTakesNothingNaksAndKeepsNoCopy) {
    recording_printer printer;
    printer.refuse = true;
    printer_function f(printer, bidirectional());
    f.control(CONFIGURE, nullptr, 0);
    // A NAK makes the host send the same packet again. Had the function kept the refused bytes,
    // the retry would print them twice.
    EXPECT_EQ(send(f, bytes{1, 2, 3}).verdict, bulk_verdict::nak);
    printer.refuse = false;
    EXPECT_EQ(send(f, bytes{1, 2, 3}).verdict, bulk_verdict::ack);   // the host's retry, once
    EXPECT_EQ(printer.writes, std::vector<bytes>{bytes({1, 2, 3})});
}

TEST(PrinterFunction, AHaltedPipeStallsUntilTheHaltIsCleared) {
    recording_printer printer;
    printer_function f(printer, bidirectional());
    f.control(CONFIGURE, nullptr, 0);
    ASSERT_FALSE(f.control(HALT_OUT, nullptr, 0).stall);
    // GET_STATUS on the endpoint: two bytes, low byte first, with bit 0 set while the pipe is
    // halted.
    EXPECT_EQ(f.control({0x82, 0, 0, BULK_OUT_ENDPOINT, 2}, nullptr, 0).data, (bytes{1, 0}));
    EXPECT_EQ(send(f, bytes{1}).verdict, bulk_verdict::stall);
    ASSERT_FALSE(f.control(CLEAR_HALT_OUT, nullptr, 0).stall);
    EXPECT_EQ(send(f, bytes{1}).verdict, bulk_verdict::ack);
}

TEST(PrinterFunction, BulkPipesStallBeforeConfigurationAndAfterABusReset) {
    recording_printer printer;
    printer_function f(printer, bidirectional());
    EXPECT_EQ(send(f, bytes{1}).verdict, bulk_verdict::stall);
    f.control(CONFIGURE, nullptr, 0);
    EXPECT_EQ(f.configuration(), 1);
    // A bus reset puts the device back to configuration 0, so the pipes stall again until the host
    // configures it anew.
    f.bus_reset();
    EXPECT_EQ(f.configuration(), 0);
    EXPECT_EQ(f.bulk_in(64).verdict, bulk_verdict::stall);
}

TEST(PrinterFunction, AUnidirectionalPrinterHasNoBulkIn) {
    recording_printer printer;
    printer_function f(printer, identity_from_device_id(HP_TEXT, 0, 1, PRINTER_PROTOCOL_UNIDIRECTIONAL));
    f.control(CONFIGURE, nullptr, 0);
    // The function is configured here, so the stall comes from the missing endpoint. Halting that
    // endpoint is refused for the same reason.
    EXPECT_EQ(f.bulk_in(64).verdict, bulk_verdict::stall);
    EXPECT_TRUE(f.control({0x02, 3, 0, BULK_IN_ENDPOINT, 0}, nullptr, 0).stall);
}

TEST(PrinterFunction, UnknownRequestsStall) {
    recording_printer printer;
    printer_function f(printer, bidirectional());
    EXPECT_TRUE(f.control({0xC0, 1, 0, 0, 4}, nullptr, 0).stall);          // vendor
    EXPECT_TRUE(f.control({0xA1, 7, 0, 0, 4}, nullptr, 0).stall);          // class request 7
    // The value holds the descriptor type in its high byte and the index in its low byte: type 2,
    // index 1. The one configuration there is has index 0.
    EXPECT_TRUE(f.control({0x80, 6, 0x0201, 0, 9}, nullptr, 0).stall);     // a second configuration
    EXPECT_TRUE(f.control({0x00, 9, 2, 0, 0}, nullptr, 0).stall);          // configuration 2
}

}  // namespace
}  // namespace pcsim::usbredir
