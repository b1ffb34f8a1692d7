// The transfer functions of INT 14h over a recording controller: which request blocks are refused
// before anything reaches the bus, what a transfer is asked with (the table's endpoint 0 and speed,
// the caller's endpoint, toggle, packet size and time-out), and how results become the
// interface's codes with the bytes moved and the next toggle.
#include <gtest/gtest.h>

#include "frame/usb_transfer_interface.h"
#include "hostdrv/answers.h"
#include "hostdrv/bus_table.h"
#include "hostdrv/transfer_answers.h"
#include "tests/unit/hostdrv/fake_controller.h"
#include "tests/unit/row_name.h"

namespace {

// What the recording controller was asked, and what it answers.
struct recording {
    std::vector<usb_transfer_request> asked;
    uint16_t result = TRANSFER_OK;
    uint16_t done = 0;
    uint8_t next_toggle = 0;
};

// Global because the host in this fixture has no controller pointer through which transfer() could
// find its recording; SetUp points it at the current test's.
recording* recorder;

uint16_t transfer(usb_host&, usb_transfer_request& r) {
    EXPECT_EQ(r.data.own, nullptr) << "a caller's buffer";
    // The copy is made before the answer is written into `r`, so `asked` keeps the toggle the
    // driver asked with and not the one returned.
    recorder->asked.push_back(r);
    r.shape.toggle = recorder->next_toggle;
    r.done = recorder->done;
    return recorder->result;
}

const usb_transfer_ops RECORDING = {transfer};

struct answer {
    uint16_t ax, bx, cx, dx;
};

// A block that is accepted as it stands; tests change single fields, so a refusal can be traced to
// that field. The buffer 2000h:0100h is linear 20100h, well below A0000h.
usb_transfer_block bulk_block(uint8_t endpoint, uint16_t length) {
    usb_transfer_block b{};
    b.function = USB_FN_BULK_TRANSFER;
    b.address = 2;
    b.endpoint = endpoint;
    b.packet_size = 64;
    b.buffer_offset = 0x0100;
    b.buffer_segment = 0x2000;
    b.buffer_length = length;
    return b;
}
usb_transfer_block control_block(uint8_t address, uint16_t length) {
    usb_transfer_block b{};
    b.function = USB_FN_CONTROL_TRANSFER;
    b.address = address;
    // A1h has bit 7 set, so data flows to the host. The length takes the last two bytes, low byte
    // first: 18 becomes 12h, 00h.
    const uint8_t setup[8] = {0xA1, 0, 0, 0, 0, 0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    for (int i = 0; i < 8; ++i) b.setup[i] = setup[i];
    b.buffer_offset = 0x0010;
    b.buffer_segment = 0x3000;
    return b;
}

// Fills the table by hand with a root hub and two devices behind it, so no enumeration runs and
// the transfer functions are tested alone. The table and the host are members, so each test starts
// with new ones.
class TransferAnswers : public testing::Test {
protected:
    bus_table table{};
    recording rec;
    // The first pointer, the port and wait operations, is null: these tests only ever need the
    // transfer operation.
    usb_host host{nullptr, &RECORDING, nullptr, 0, 2, 0};

    void SetUp() override {
        bus = &table;
        recorder = &rec;
        fake_transfer_host = &host;
        table.host_count = 1;
        table.hosts[0].type_and_bus = HOST_TYPE_UHCI | USB_HOST_PCI_BUS;
        device_record* root = add_device(0, 1);
        root->hub_address = USB_NO_HUB;
        device_record* printer = add_device(0, 2);
        printer->hub_address = 1;
        // Differs from the 64 in bulk_block() and from the keyboard's 8, so a packet size taken
        // from the wrong place would show.
        printer->max_packet_0 = 16;
        device_record* keyboard = add_device(0, 3);
        keyboard->hub_address = 1;
        keyboard->max_packet_0 = 8;
        keyboard->flags = DEVICE_LOW_SPEED;
    }
    // The host goes away with the fixture, so the global pointer must not be left on it.
    void TearDown() override { fake_transfer_host = nullptr; }

    answer call(const usb_transfer_block& b) {
        fake_caller_memory = reinterpret_cast<const uint8_t*>(&b);
        driver_registers r{USB_FUNCTION_CALL, USB_SIGNATURE_BX, USB_SIGNATURE_CX, 0, 0};
        EXPECT_EQ(answer_driver_call(r), 1);
        return {r.ax, r.bx, r.cx, r.dx};
    }
};

TEST_F(TransferAnswers, ABulkTransferIsAskedWithTheCallersFields) {
    // 82h is endpoint 2 with the direction bit for input, which the request must carry as number 2
    // and `in` set.
    usb_transfer_block b = bulk_block(0x82, 300);
    b.toggle = 1;
    b.time_out_ms = 250;
    rec.done = 26;
    rec.next_toggle = 0;
    const answer a = call(b);
    EXPECT_EQ(a.ax, USB_OK);
    // 26 bytes of 300 is a short transfer, which still counts as success; CX tells the caller how
    // much arrived.
    EXPECT_EQ(a.cx, 26);
    EXPECT_EQ(a.dx, 0);
    EXPECT_EQ(a.bx, 0);
    ASSERT_EQ(rec.asked.size(), 1u);
    const usb_transfer_request& t = rec.asked[0];
    EXPECT_FALSE(t.shape.control);
    EXPECT_TRUE(t.shape.in);
    EXPECT_EQ(t.endpoint.address, 2);
    EXPECT_EQ(t.endpoint.number, 2);
    EXPECT_EQ(t.shape.packet_size, 64);
    EXPECT_EQ(t.shape.toggle, 1);
    EXPECT_EQ(t.shape.length, 300);
    EXPECT_EQ(t.shape.time_out_ms, 250);
    EXPECT_EQ(t.data.caller.seg, 0x2000);
    EXPECT_EQ(t.data.caller.off, 0x0100);
}

TEST_F(TransferAnswers, AControlTransferTakesEndpoint0AndTheSpeedFromTheTableAndTime0AsASecond) {
    rec.done = 4;
    const answer a = call(control_block(3, 4));
    EXPECT_EQ(a.ax, USB_OK);
    EXPECT_EQ(a.cx, 4);
    EXPECT_EQ(a.dx, 0);
    ASSERT_EQ(rec.asked.size(), 1u);
    const usb_transfer_request& t = rec.asked[0];
    EXPECT_TRUE(t.shape.control);
    EXPECT_TRUE(t.shape.in) << "the setup packet's direction";
    EXPECT_EQ(t.shape.length, 4) << "the setup packet's length";
    EXPECT_EQ(t.endpoint.address, 3);
    EXPECT_EQ(t.endpoint.number, 0);
    EXPECT_EQ(t.shape.packet_size, 8);
    EXPECT_EQ(t.endpoint.low_speed, 1);
    EXPECT_EQ(t.setup.request_type, 0xA1);
    EXPECT_EQ(t.setup.length, 4);
    // control_block() leaves the time-out at 0, which selects the default instead of giving up at
    // once.
    EXPECT_EQ(t.shape.time_out_ms, USB_TRANSFER_TIME_OUT_MS);
}

TEST_F(TransferAnswers, AnEmptyBulkTransferMovesNothingAndKeepsTheToggle) {
    usb_transfer_block b = bulk_block(0x01, 0);
    b.toggle = 1;
    const answer a = call(b);
    EXPECT_EQ(a.ax, USB_OK);
    EXPECT_EQ(a.cx, 0);
    // The recorder would have returned toggle 0, so the 1 can only be the caller's own, handed
    // back unchanged.
    EXPECT_EQ(a.dx, 1);
    EXPECT_TRUE(rec.asked.empty());
}

struct refused_case {
    const char* name;
    usb_transfer_block block;
    uint16_t ax;
};

// Works on a copy, so BULK and CONTROL stay as they are for the next row. Lambdas without captures
// convert to the plain function pointer.
usb_transfer_block changed(usb_transfer_block b, void (*change)(usb_transfer_block&)) {
    change(b);
    return b;
}

class Refused : public TransferAnswers, public testing::WithParamInterface<refused_case> {};

TEST_P(Refused, WithoutAnythingOnTheBus) {
    const answer a = call(GetParam().block);
    EXPECT_EQ(a.ax, GetParam().ax);
    // Nothing was moved and no toggle is handed back, even where the block came with one, as in
    // toggle_2.
    EXPECT_EQ(a.cx, 0);
    EXPECT_EQ(a.dx, 0);
    EXPECT_TRUE(rec.asked.empty());
}

const usb_transfer_block BULK = bulk_block(0x01, 8);
const usb_transfer_block CONTROL = control_block(2, 18);

// Each row breaks one rule. Endpoint 80h is number 0 with the input bit, and 41h has one of the
// bits 6 to 4 set. 9FFFh:0009h is linear 9FFF9h, so the last of its 8 bytes lies at A0000h, one
// too far; the control block's 18 bytes from 9FFF8h reach A0009h. The table has addresses 1 to 3,
// so 4 is unknown, and address 1 is refused although it is listed, because it is the root hub.
INSTANTIATE_TEST_SUITE_P(TransferAnswers, Refused, testing::Values(
    refused_case{"packet_size_0", changed(BULK, [](usb_transfer_block& b) { b.packet_size = 0; }), USB_ERR_BAD_TRANSFER},
    refused_case{"packet_size_65", changed(BULK, [](usb_transfer_block& b) { b.packet_size = 65; }), USB_ERR_BAD_TRANSFER},
    refused_case{"toggle_2", changed(BULK, [](usb_transfer_block& b) { b.toggle = 2; }), USB_ERR_BAD_TRANSFER},
    refused_case{"bulk_on_endpoint_0", changed(BULK, [](usb_transfer_block& b) { b.endpoint = 0x80; }), USB_ERR_BAD_TRANSFER},
    refused_case{"endpoint_bits_6_to_4", changed(BULK, [](usb_transfer_block& b) { b.endpoint = 0x41; }), USB_ERR_BAD_TRANSFER},
    refused_case{"buffer_at_a000", changed(BULK, [](usb_transfer_block& b) { b.buffer_segment = 0xA000; b.buffer_offset = 0; }), USB_ERR_BAD_TRANSFER},
    refused_case{"buffer_ending_at_a0000", changed(BULK, [](usb_transfer_block& b) { b.buffer_segment = 0x9FFF; b.buffer_offset = 0x0009; }), USB_ERR_BAD_TRANSFER},
    refused_case{"control_data_past_a0000", changed(CONTROL, [](usb_transfer_block& b) { b.buffer_segment = 0x9FFF; b.buffer_offset = 0x0008; }), USB_ERR_BAD_TRANSFER},
    refused_case{"unknown_host", changed(BULK, [](usb_transfer_block& b) { b.host = 1; }), USB_ERR_NO_HOST},
    refused_case{"unknown_address", changed(CONTROL, [](usb_transfer_block& b) { b.address = 4; }), USB_ERR_NO_DEVICE},
    refused_case{"the_root_hub", changed(CONTROL, [](usb_transfer_block& b) { b.address = 1; }), USB_ERR_NO_DEVICE}), row_name{});

TEST_F(TransferAnswers, ABufferWhoseLastByteIsBelowA0000IsTaken) {
    // The counterpart of buffer_ending_at_a0000: the same length one byte lower must pass, which
    // pins the limit to the exact byte.
    usb_transfer_block b = bulk_block(0x01, 8);
    b.buffer_segment = 0x9FFF;
    b.buffer_offset = 0x0008;   // 9FFF8h to 9FFFFh
    EXPECT_EQ(call(b).ax, USB_OK);
    EXPECT_EQ(rec.asked.size(), 1u);
}

struct mapping_case {
    const char* name;
    uint16_t result, ax;
};

class ErrorMapping : public TransferAnswers, public testing::WithParamInterface<mapping_case> {};

TEST_P(ErrorMapping, GivesTheCodeWithTheBytesMovedAndTheToggle) {
    rec.result = GetParam().result;
    // Two packets of 64 out of 512 bytes: a failed transfer must still report what got through and
    // the next toggle, so that the caller can carry on from there.
    rec.done = 128;
    rec.next_toggle = 1;
    const answer a = call(bulk_block(0x01, 512));
    EXPECT_EQ(a.ax, GetParam().ax);
    EXPECT_EQ(a.cx, 128);
    EXPECT_EQ(a.dx, 1);
}

// Status bits can come together, and 40h means a stall only when it stands alone. With 04h beside
// it (44h) the answer is no response, and with 10h (50h) or 02h (42h) it is a data error, so the
// other bits have to be tested before 40h.
INSTANTIATE_TEST_SUITE_P(TransferAnswers, ErrorMapping, testing::Values(
    mapping_case{"done", TRANSFER_OK, USB_OK},
    mapping_case{"stall", TRANSFER_STATUS | 0x40, USB_ERR_STALLED},
    mapping_case{"no_handshake_three_times", TRANSFER_STATUS | 0x44, USB_ERR_NO_RESPONSE},
    mapping_case{"crc_or_time_out", TRANSFER_STATUS | 0x04, USB_ERR_NO_RESPONSE},
    mapping_case{"babble", TRANSFER_STATUS | 0x50, USB_ERR_DATA},
    mapping_case{"data_buffer", TRANSFER_STATUS | 0x20, USB_ERR_DATA},
    mapping_case{"bit_stuffing", TRANSFER_STATUS | 0x42, USB_ERR_DATA},
    mapping_case{"naks_past_the_time_out", ERROR_TIMED_OUT, USB_ERR_TIMED_OUT}), row_name{});

}  // namespace
