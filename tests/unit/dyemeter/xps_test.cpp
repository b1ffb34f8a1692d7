// The named printer service calls over the register-level fake: the registers each one sends, the
// trace line it writes, and what it makes of the driver's answer.
#include <gtest/gtest.h>

#include "dyemeter/xps.h"
#include "frame/dos.h"
#include "tests/unit/dyemeter/support.h"
#include "tests/unit/row_name.h"

namespace {

// Same AX, BX, CX and DX values that xps_present sends, so this answer stands for registers nobody
// touched, and the result must be -1.
constexpr xps_registers NOT_ANSWERED{0x1B00, 0x4C50, 0x5421, 0xFFFF, 0};  // the BIOS alone leaves them

// DS is left out here because only the transfer calls pass a buffer; their test checks it
// separately.
void expect_sent(const xps_registers& sent, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    EXPECT_EQ(sent.ax, ax);
    EXPECT_EQ(sent.bx, bx);
    EXPECT_EQ(sent.cx, cx);
    EXPECT_EQ(sent.dx, dx);
}

// When asks_int_17 is false, the DOS checks alone must settle the result and answer stays unused.
// A present printer service is 0 and a missing one -1, unlike the 1 and 0 of the other calls.
struct present_case {
    const char* name;
    bool lpt9_opens;
    uint16_t lpt9_info;
    bool ioctl_answers;
    bool asks_int_17;
    xps_registers answer;
    int16_t present;
};
// Found by GoogleTest through argument-dependent lookup, so a failure shows the row's name instead
// of the struct's raw bytes.
void PrintTo(const present_case& c, std::ostream* os) { *os << c.name; }

class XpsPresent : public testing::TestWithParam<present_case> {};

TEST_P(XpsPresent, IoctlOnLpt9ThenTheSwappedSignature) {
    const auto& c = GetParam();
    start_redirected();
    fake.openable.clear();
    if (c.lpt9_opens) fake.openable.insert("LPT9");
    // Set in every row, but dos_open reads it only after accepting the name, so it has no effect
    // where LPT9 does not open.
    fake.opened_info["LPT9"] = c.lpt9_info;
    if (c.ioctl_answers) fake.ioctl_query_ok.insert("LPT9");
    fake_xps.answers = {c.answer};
    EXPECT_EQ(xps_present(), c.present);
    // A result reached through DOS must leave no interrupt and no trace line behind.
    if (!c.asks_int_17) {
        EXPECT_TRUE(fake_xps.interrupts.empty());
        EXPECT_EQ(flushed_out(), "");
        return;
    }
    // ASSERT ends the test here on a wrong count, because the next line indexes the first recorded
    // interrupt.
    ASSERT_EQ(fake_xps.interrupts.size(), 1u);
    expect_sent(fake_xps.interrupts[0], 0x1B00, 0x4C50, 0x5421, 0xFFFF);
    EXPECT_EQ(flushed_out(), "\r\nTest Extended Functions BIOS\r\n");
}

// The request carries BX 4C50h and CX 5421h; the service counts as present when they come back
// exchanged with AX 0 and DX still FFFFh. The last two rows each spoil one of those conditions, AX
// or DX, and must give -1.
INSTANTIATE_TEST_SUITE_P(Table, XpsPresent, testing::Values(
    present_case{"lpt9_does_not_open", false, DEVICE_INFO_CHARACTER, false, false, {}, -1},
    present_case{"lpt9_is_no_character_device", true, 0x0002, true, false, {}, -1},
    present_case{"ioctl_answers", true, DEVICE_INFO_CHARACTER, true, false, {}, 0},
    present_case{"swapped_signature", true, DEVICE_INFO_CHARACTER, false, true, {0, 0x5421, 0x4C50, 0xFFFF, 0}, 0},
    present_case{"not_answered", true, DEVICE_INFO_CHARACTER, false, true, NOT_ANSWERED, -1},
    present_case{"swapped_with_ax_not_0", true, DEVICE_INFO_CHARACTER, false, true, {1, 0x5421, 0x4C50, 0xFFFF, 0}, -1},
    present_case{"swapped_with_dx_changed", true, DEVICE_INFO_CHARACTER, false, true, {0, 0x5421, 0x4C50, 0, 0}, -1}),
    row_name());

// Here served is 1 for yes and 0 for no.
struct test_port_case {
    const char* name;
    bool lpt4_opens;
    bool ioctl_answers;
    bool asks_int_17;
    xps_registers answer;
    int16_t served;
};
void PrintTo(const test_port_case& c, std::ostream* os) { *os << c.name; }

class XpsTestPort : public testing::TestWithParam<test_port_case> {};

// The port number counts from 0, so port 3 is the device LPT4. An opened device that answers the
// query ends the check; otherwise the interrupt decides.
TEST_P(XpsTestPort, IoctlOnTheDeviceThenTheInstallCheck) {
    const auto& c = GetParam();
    start_redirected();
    if (c.lpt4_opens) fake.openable.insert("LPT4");
    fake.opened_info["LPT4"] = 0x0002;  // not even a character device: the query alone decides
    if (c.ioctl_answers) fake.ioctl_query_ok.insert("LPT4");
    fake_xps.answers = {c.answer};
    EXPECT_EQ(xps_test_port(3), c.served);
    if (!c.asks_int_17) {
        EXPECT_TRUE(fake_xps.interrupts.empty());
        EXPECT_EQ(flushed_out(), "");
        return;
    }
    ASSERT_EQ(fake_xps.interrupts.size(), 1u);
    // DX carries the port number, where the presence check sends FFFFh.
    expect_sent(fake_xps.interrupts[0], 0x1B00, 0x4C50, 0x5421, 3);
    EXPECT_EQ(flushed_out(), "\r\nTest Port BIOS\r\n");
}

// This check is looser than xps_present: BX may return as 1234h or 0, as long as AX is 0 and BX no
// longer holds 4C50h. With AX at 1B00h even a properly swapped signature is refused.
INSTANTIATE_TEST_SUITE_P(Table, XpsTestPort, testing::Values(
    test_port_case{"ioctl_answers", true, true, false, {}, 1},
    test_port_case{"ioctl_refused_install_check_answers", true, false, true, {0, 0x1234, 0x5421, 3, 0}, 1},
    test_port_case{"device_missing_install_check_answers", false, false, true, {0, 0, 0, 3, 0}, 1},
    test_port_case{"signature_left_in_bx", false, false, true, {0, 0x4C50, 0x5421, 3, 0}, 0},
    test_port_case{"ax_not_0", false, false, true, {0x1B00, 0x5421, 0x4C50, 3, 0}, 0}),
    row_name());

struct status_case {
    const char* name;
    uint16_t ax;
    int16_t attached;
};
// Prints the scripted AX in hexadecimal rather than the row's name, since that value is the whole
// input.
void PrintTo(const status_case& c, std::ostream* os) { *os << std::hex << c.ax; }

class XpsPrinterAttached : public testing::TestWithParam<status_case> {};

TEST_P(XpsPrinterAttached, OnlyStatus90hInAhIsAPrinterAndNothingIsTraced) {
    start_redirected();
    fake_xps.answers = {{GetParam().ax, 0, 0, 5, 0}};
    EXPECT_EQ(xps_printer_attached(5), GetParam().attached);
    ASSERT_EQ(fake_xps.interrupts.size(), 1u);
    // Only AH is compared, so the test leaves AL of the request open.
    EXPECT_EQ(fake_xps.interrupts[0].ax >> 8, 0x02);
    EXPECT_EQ(fake_xps.interrupts[0].dx, 5);
    EXPECT_EQ(flushed_out(), "");
}

// The rows rule out a mere bit test: D0h and 98h both contain all the bits of 90h and still count
// as no printer. AL plays no part, so 90FFh passes and 0090h fails.
INSTANTIATE_TEST_SUITE_P(Table, XpsPrinterAttached, testing::Values(
    status_case{"ready", 0x9000, 1},
    status_case{"ready_whatever_al_holds", 0x90FF, 1},
    status_case{"busy", 0x1000, 0},
    status_case{"acknowledging", 0xD000, 0},
    status_case{"ready_and_in_error", 0x9800, 0},
    status_case{"ready_in_al_only", 0x0090, 0}), row_name());

enum transfer_call { get_device_id, read_reply, write_request };

// One result field serves all three calls: xps_read gives a byte count, the other two give 1 or 0.
struct transfer_case {
    const char* name;
    transfer_call call;
    uint16_t answer_ax;
    uint16_t answer_cx;
    int32_t result;
};
void PrintTo(const transfer_case& c, std::ostream* os) { *os << c.name; }

class XpsTransfer : public testing::TestWithParam<transfer_case> {};

TEST_P(XpsTransfer, SendsDsBxCxDxAndReadsAxCx) {
    const auto& c = GetParam();
    constexpr uint16_t LENGTH = 100;
    static char buffer[LENGTH];
    start_redirected();
    fake_xps.answers = {{c.answer_ax, 0, c.answer_cx, 2, 0}};
    int32_t result = 0;
    uint16_t function = 0;
    const char* trace = "";
    // Each branch makes one call and notes the function number and trace line that belong to it;
    // the checks below are shared.
    if (c.call == get_device_id) {
        result = xps_get_device_id(2, buffer, LENGTH);
        function = 0x1B20;
        trace = "\r\nGet Device ID BIOS\r\n";
    } else if (c.call == read_reply) {
        result = xps_read(2, buffer, LENGTH);
        function = 0x1B22;
        trace = "\r\nRead BIOS\r\n";
    } else {
        result = xps_write(2, reinterpret_cast<const uint8_t*>(buffer), LENGTH);
        function = 0x1B21;
        trace = "\r\nWrite BIOS\r\n";
    }
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(fake_xps.interrupts.size(), 1u);
    const xps_registers& sent = fake_xps.interrupts[0];
    // data_far_pointer derives the offset from the buffer's address alone, so asking again gives
    // the same offset that the call must have sent.
    expect_sent(sent, function, data_far_pointer(buffer).off, LENGTH, 2);
    EXPECT_EQ(sent.ds, FAKE_DATA_SEGMENT);
    EXPECT_EQ(flushed_out(), trace);
}

// AX 0009h is accepted for a device ID or a read, but a write fails with it even when CX reports
// all 100 bytes. A device ID needs more than ten bytes: 11 succeeds, 10 does not. A read claiming
// 600 bytes is cut to the 100 asked for, so a caller never runs past its buffer.
INSTANTIATE_TEST_SUITE_P(Table, XpsTransfer, testing::Values(
    transfer_case{"device_id_done", get_device_id, 0x0000, 11, 1},
    transfer_case{"device_id_done_short", get_device_id, 0x0009, 11, 1},
    transfer_case{"device_id_of_ten_bytes", get_device_id, 0x0000, 10, 0},
    transfer_case{"device_id_failed", get_device_id, 0x0001, 100, 0},
    transfer_case{"read_done", read_reply, 0x0000, 5, 5},
    transfer_case{"read_done_short", read_reply, 0x0009, 3, 3},
    transfer_case{"read_failed", read_reply, 0x0001, 5, 0},
    transfer_case{"read_claiming_more_than_asked", read_reply, 0x0000, 600, 100},
    transfer_case{"write_done", write_request, 0x0000, 100, 1},
    transfer_case{"write_done_short_is_a_failure", write_request, 0x0009, 100, 0},
    transfer_case{"write_failed", write_request, 0x0001, 0, 0}),
    row_name());

}  // namespace
