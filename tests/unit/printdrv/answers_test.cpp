// Every INT 17h function PRINTDRV answers, through the front, over printers on the scripted bus:
// installation check and port test, status, Device ID, writes with stalls and time-outs, reads
// short, long and empty, a printer gone, the BIOS functions, the LPTn devices.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "printdrv/discover.h"
#include "printdrv/usb_printer.h"
#include "printer_front/lpt_devices.h"
#include "printer_front/xps_front.h"
#include "tests/unit/printdrv/fake_bus.h"
#include "tests/unit/row_name.h"

namespace {

using bytes = std::vector<uint8_t>;

// Sends INT 17h register sets to xps_answer_call and data to lpt_device_write, then compares the
// returned registers, the bytes moved and the log of USB requests. The fixture builds a bus with
// one printer, lets discover_printers assign its port and empties the log, so a test sees only the
// requests of its own calls. The helpers load the registers and register a buffer with the bus.
// The bus and the port records are globals, rebuilt before each test. Faults the bus notes, such
// as a toggle out of step or a write past a buffer, fail the test at its end.
constexpr uint16_t LPT1 = 0;
constexpr uint16_t LPT2 = 1;
const std::string DEVICE_ID_TEXT = "MFG:HP;CMD:PCL;CLS:PRINTER;";

// The two-byte length goes high byte first and counts itself: the 27 characters of DEVICE_ID_TEXT
// give 00h 1Dh and 29 bytes in all.
bytes counted(const std::string& text) {
    bytes b{static_cast<uint8_t>((text.size() + 2) >> 8), static_cast<uint8_t>(text.size() + 2)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The letters repeat after 26, and 64 is no multiple of 26, so neighbouring 64-byte packets
// differ: the second starts 12 letters further on. A packet lost or sent twice therefore shows in
// a comparison.
bytes text_bytes(size_t n, uint8_t first = 'a') {
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i % 26);
    return b;
}

// Tests change the printer's behaviour through `printer` after SetUp. A test that needs other
// descriptors calls start again, which replaces the device and the pointer.
class Int17 : public testing::Test {
protected:
    fake_device* printer = nullptr;
    bytes buffer;
    void SetUp() override { start({printer_interface()}); }
    // The streamed front() is evaluated only when the expectation fails, so it is never called on
    // an empty list.
    void TearDown() override { EXPECT_TRUE(fake_bus.faults.empty()) << fake_bus.faults.front(); }
    // One printer on host 0 address 2, found by the load's search: it takes LPT1.
    void start(std::vector<std::vector<uint8_t>> interfaces) {
        // Both globals are emptied because a test may call start a second time, and nothing of the
        // first printer may remain.
        fake_bus_reset();
        memset(printers, 0, sizeof printers);
        fake_device d;
        d.configuration = configuration_bytes(interfaces);
        d.device_id = counted(DEVICE_ID_TEXT);
        fake_bus.devices = {d};
        const uint16_t no_bios_ports[BIOS_PORTS] = {};
        discovery found;
        discover_printers(no_bios_ports, found);
        // The vector holds a copy of `d`, so the pointer must be taken from the vector. It dangles
        // once `devices` is replaced or grows.
        printer = &fake_bus.devices[0];
        // Drops the descriptor reads and any SET_INTERFACE of the search, so the exact request
        // lists in the tests begin with the call under test.
        fake_bus.requests.clear();
    }
    // BX and the segment give the buffer, CX the length and DX the port. `room` is the size the
    // bus enforces, separate from CX. The filling of EEh shows afterwards which bytes were left
    // alone.
    xps_registers call(uint16_t ax, uint16_t port, uint16_t cx = 0, size_t room = 0) {
        buffer.assign(room, 0xEE);
        const seg_off at = fake_caller_buffer(buffer);
        xps_registers r{ax, at.off, cx, port, at.seg};
        // 1 means the call was answered here, even when AX reports an error; 0 would mean it goes
        // on to the BIOS.
        EXPECT_EQ(xps_answer_call(r), 1);
        return r;
    }
    // The buffer is a local copy, because the bus needs writable bytes. It is gone on return, so
    // the data must have been moved by the time the call is answered.
    xps_registers write(const bytes& data, uint16_t port = LPT1) {
        bytes copy = data;
        const seg_off at = fake_caller_buffer(copy);
        xps_registers r{0x1B21, at.off, static_cast<uint16_t>(data.size()), port, at.seg};
        EXPECT_EQ(xps_answer_call(r), 1);
        return r;
    }
    // The buffer is exactly as large as the length asked, so a single byte stored past CX is a
    // fault on the bus.
    xps_registers read(uint16_t cx) { return call(0x1B22, LPT1, cx, cx); }
    bytes got(uint16_t n) const { return bytes(buffer.begin(), buffer.begin() + n); }
    // AH of INT 17h AH=`function`, or -1 when passed on to the BIOS.
    int bios(uint8_t function, uint16_t port, uint8_t al = 0x41) {
        xps_registers r{static_cast<uint16_t>(function << 8 | al), 0, 0, port, 0};
        if (!xps_answer_call(r)) return -1;
        // Only AH carries the answer. With status 90h and AL 41h, AX comes back as 9041h.
        EXPECT_EQ(r.ax & 0xFF, al);
        return r.ax >> 8;
    }
};

// With DX FFFFh the call asks about the driver itself and not about one port. BX and CX come back
// exchanged, and DX is untouched.
TEST_F(Int17, InstallationCheckAnswersWithTheSwappedSignatures) {
    xps_registers r{0x1B00, 0x4C50, 0x5421, 0xFFFF, 0};
    ASSERT_EQ(xps_answer_call(r), 1);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.bx, 0x5421);
    EXPECT_EQ(r.cx, 0x4C50);
    EXPECT_EQ(r.dx, 0xFFFF);
}

TEST_F(Int17, PortTestServesThePrinterPortOnly) {
    // Port 8 is the last one that exists and 9 the first that does not. 100h has a low byte of 0,
    // so code that looked at DL alone would take it for LPT1.
    for (uint16_t port : {uint16_t{0}, uint16_t{1}, uint16_t{8}, uint16_t{9}, uint16_t{0x100}}) {
        xps_registers r{0x1B00, 0x4C50, 0x5421, port, 0};
        ASSERT_EQ(xps_answer_call(r), 1);
        if (port == LPT1) {
            EXPECT_EQ(r.ax, 0x0000);
            EXPECT_EQ(r.bx, 0x5421);
            EXPECT_EQ(r.cx, 0x4C50);
        } else {
            // A port not served is still answered and not passed on; the signatures left in their
            // places and AX 1 say no.
            EXPECT_EQ(r.ax, 0x0001) << port;
            EXPECT_EQ(r.bx, 0x4C50) << port;
            EXPECT_EQ(r.cx, 0x5421) << port;
        }
    }
}

TEST_F(Int17, TransfersOnPortsNotServedAnswer0001hWithNothingMoved) {
    for (uint16_t ax : {0x1B20, 0x1B21, 0x1B22}) {
        // FFFFh means "no port" in the installation check only; for a transfer it is a port like
        // others that are not served.
        for (uint16_t port : {LPT2, uint16_t{8}, uint16_t{9}, uint16_t{0xFFFF}}) {
            const xps_registers r = call(ax, port, 16, 16);
            EXPECT_EQ(r.ax, 0x0001);
            EXPECT_EQ(r.cx, 0);
        }
    }
    // The refusal comes before any USB traffic, as the printer on LPT1 must not notice a call for
    // another port.
    EXPECT_TRUE(fake_bus.requests.empty());
}

TEST_F(Int17, OtherCallsAndPortsWithoutAPrinterGoToTheBios) {
    EXPECT_EQ(bios(XPS_BIOS_STATUS, LPT2), -1);
    EXPECT_EQ(bios(XPS_BIOS_PRINT, LPT2), -1);
    EXPECT_EQ(bios(XPS_BIOS_INITIALISE, 9), -1);
    // CX lacks its half of the signature, so this AX 1B00h call is somebody else's and is passed
    // on.
    xps_registers unsigned_test{0x1B00, 0x4C50, 0x0000, 0xFFFF, 0};
    EXPECT_EQ(xps_answer_call(unsigned_test), 0);
    xps_registers other{0x0300, 0, 0, LPT1, 0};
    EXPECT_EQ(xps_answer_call(other), 0);
    EXPECT_TRUE(fake_bus.requests.empty());
}

// port_status is the raw byte the printer returns; expected is the AH the caller gets for it.
struct status_row {
    const char* name;
    uint8_t port_status;
    bool stalls;
    bool gone;
    int expected;
};

class Status : public Int17, public testing::WithParamInterface<status_row> {};

TEST_P(Status, ComesFromGetPortStatus) {
    printer->port_status = GetParam().port_status;
    printer->port_status_stalls = GetParam().stalls;
    printer->gone = GetParam().gone;
    EXPECT_EQ(bios(XPS_BIOS_STATUS, LPT1), GetParam().expected);
    // One request per status call, also when it stalls or the printer is gone: there is no retry.
    EXPECT_EQ(fake_bus.requests, std::vector<std::string>{"A1 01 0000 0000 0001"});
}

// Bits 10h (selected) and 20h (paper empty) pass through, bit 08h is inverted because USB reports
// "no error" and the BIOS reports "error", and 80h is added. So 18h gives 90h, 38h gives B0h, and
// 10h gives 80h + 10h + 08h = 98h. The last two rows have no status byte to convert: a stalled
// request gives 09h and a lost printer 30h.
INSTANTIATE_TEST_SUITE_P(Table, Status,
                         testing::Values(status_row{"healthy_printer_90h", 0x18, false, false, 0x90},
                                         status_row{"not_selected_80h", 0x08, false, false, 0x80},
                                         status_row{"paper_empty_b0h", 0x38, false, false, 0xB0},
                                         status_row{"in_error_98h", 0x10, false, false, 0x98},
                                         status_row{"status_request_stalled_09h", 0x18, true, false, 0x09},
                                         status_row{"printer_gone_30h", 0x18, false, true, 0x30}),
                         row_name{});

// The request carries the caller's full length, 1022 or 03FEh, and the printer ends it early with
// its 29 bytes. CX reports those 29, and the byte after them still holds the filling.
TEST_F(Int17, DeviceIdComesStraightIntoTheCallersBuffer) {
    const xps_registers r = call(0x1B20, LPT1, 1022, 1022);
    const bytes id = counted(DEVICE_ID_TEXT);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, id.size());
    EXPECT_EQ(got(static_cast<uint16_t>(id.size())), id);
    EXPECT_EQ(buffer[id.size()], 0xEE);
    EXPECT_EQ(fake_bus.requests, std::vector<std::string>{"A1 00 0000 0000 03FE"});
}

// A cut is no error. The length prefix still tells 29 while CX tells 8, so a caller can see how
// much to ask for.
TEST_F(Int17, DeviceIdIsCutToTheLengthAsked) {
    const xps_registers r = call(0x1B20, LPT1, 8, 8);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, 8);
    const bytes id = counted(DEVICE_ID_TEXT);
    EXPECT_EQ(got(8), bytes(id.begin(), id.begin() + 8));
    EXPECT_EQ(buffer.size(), 8u);
}

// Interface 0 has a one-way setting 0 and a two-way setting 1, and the search picks setting 1.
// GET_DEVICE_ID takes the interface in the high byte of wIndex and the setting in the low byte,
// hence 0001.
TEST_F(Int17, DeviceIdOfASettingNamesItInWIndex) {
    start({printer_interface(0, 1), printer_interface(0, 2, 64, 1)});
    const xps_registers r = call(0x1B20, LPT1, 100, 100);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(fake_bus.requests, std::vector<std::string>{"A1 00 0000 0001 0064"});
}

TEST_F(Int17, DeviceIdRefusedAnswers0009hWithNothing) {
    // The scripted printer stalls GET_DEVICE_ID when it has no ID to give.
    printer->device_id.clear();
    const xps_registers r = call(0x1B20, LPT1, 100, 100);
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 0);
}

TEST_F(Int17, WritesGoOutOnTheBulkPipeWithTheirTogglesCarried) {
    // 5 bytes are one packet and leave the toggle at 1. The 70 bytes are packets of 64 and 6 and
    // must start from that 1; a restart at 0 would be noted as a fault and fail the test in
    // TearDown.
    const bytes first = text_bytes(5), second = text_bytes(70, 'A');
    xps_registers r = write(first);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, 5);
    r = write(second);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, 70);
    bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(printer->received, both);
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"OUT 01 5", "OUT 01 70"}));
}

// No bulk transfer of length 0 goes out either, which the empty request list proves.
TEST_F(Int17, AnEmptyWriteMovesNothing) {
    const xps_registers r = write({});
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, 0);
    EXPECT_TRUE(fake_bus.requests.empty());
}

TEST_F(Int17, AWriteTimeOutGivesTheCountTakenAndResetsThePrinter) {
    // Of 200 bytes the packets of 64 and 64 fit; the third finds no room and waits for the
    // time-out, so CX is 128.
    printer->out_room = 128;
    xps_registers r = write(text_bytes(200));
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 128);
    EXPECT_EQ(fake_bus.time_out_ms_total, WRITE_TIME_OUT_MS);
    // The soft reset follows the failed transfer and makes the printer drop the partial job. Its
    // toggles go back to 0, and the driver's own must follow.
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"OUT 01 200", "23 02 0000 0000 0000"}));
    // The next job starts clean: toggle 0 on both sides.
    printer->out_room = 1000;
    r = write(text_bytes(3));
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, 3);
}

TEST_F(Int17, AStalledWriteClearsTheHaltAndTheNextWriteGoesThrough) {
    printer->out_stalls = true;
    xps_registers r = write(text_bytes(10));
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 0);
    // After a stall only the halt of endpoint 01h is cleared. No soft reset is sent, unlike after
    // a time-out.
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"OUT 01 10", "02 01 0000 0001 0000"}));
    EXPECT_FALSE(printer->out_halted);
    // Clearing the halt ends only the halted state; the script would stall the next transfer again
    // unless told otherwise.
    printer->out_stalls = false;
    r = write(text_bytes(10));
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, 10);
}

struct read_row {
    const char* name;
    std::vector<bytes> answers;      // what the printer sends, answer by answer
    std::vector<uint16_t> asked;     // CX of each read
    // Both lists need an entry for each entry of `asked`, since the test indexes all three with
    // the same number.
    std::vector<uint16_t> ax, cx;    // their answers
    uint32_t waited_ms;              // read time-outs run out
};

class Reads : public Int17, public testing::WithParamInterface<read_row> {};

TEST_P(Reads, EndAtShortPacketLengthOrTimeOut) {
    const read_row& row = GetParam();
    // Everything queued, in one run without the borders between answers, so that it can be
    // compared with the pieces the reads return.
    bytes sent;
    for (const bytes& a : row.answers) {
        printer->answers.push_back(a);
        sent.insert(sent.end(), a.begin(), a.end());
    }
    bytes taken;
    for (size_t i = 0; i < row.asked.size(); ++i) {
        const xps_registers r = read(row.asked[i]);
        EXPECT_EQ(r.ax, row.ax[i]) << "read " << i;
        EXPECT_EQ(r.cx, row.cx[i]) << "read " << i;
        const bytes part = got(r.cx);
        taken.insert(taken.end(), part.begin(), part.end());
    }
    // A byte lost, doubled or out of order between two reads breaks this comparison, also when it
    // passed through the bytes held in the port record.
    EXPECT_EQ(taken, bytes(sent.begin(), sent.begin() + static_cast<long>(taken.size())));
    EXPECT_EQ(fake_bus.time_out_ms_total, row.waited_ms);
}

// AX is 9 whenever a read returns fewer bytes than asked. 150 bytes come as 64, 64 and 22: the
// read of 100 gives out 36 bytes of the second packet and leaves 28, and the next read returns 28
// + 22 = 50. 128 bytes end with an empty packet, which a later read must still consume. Three
// one-byte reads empty a 3-byte answer with AX 0, so the fourth begins afresh and waits out its
// time.
INSTANTIATE_TEST_SUITE_P(
    Table, Reads,
    testing::Values(
        read_row{"short_answer_ends_the_read", {text_bytes(26)}, {256}, {9}, {26}, 0},
        read_row{"exactly_the_length_asked", {text_bytes(64)}, {64}, {0}, {64}, 0},
        read_row{"nothing_sent_times_out_empty", {}, {100}, {9}, {0}, READ_TIME_OUT_MS},
        read_row{"an_answer_of_no_bytes", {bytes{}}, {100}, {9}, {0}, 0},
        read_row{"whole_packet_answer_ends_at_its_zero_length_packet", {text_bytes(128)}, {200}, {9}, {128}, 0},
        read_row{"zero_length_packet_left_for_the_next_read", {text_bytes(128)}, {128, 10}, {0, 9}, {128, 0}, 0},
        read_row{"small_reads_of_one_packet_take_it_in_pieces", {text_bytes(26)}, {10, 10, 10}, {0, 0, 9}, {10, 10, 6}, 0},
        read_row{"held_end_of_an_answer_ends_a_longer_read", {text_bytes(26)}, {10, 100}, {0, 9}, {10, 16}, 0},
        read_row{"one_byte_at_a_time", {text_bytes(3)}, {1, 1, 1, 1}, {0, 0, 0, 9}, {1, 1, 1, 0}, READ_TIME_OUT_MS},
        read_row{"long_answer_over_two_reads", {text_bytes(150)}, {100, 100}, {0, 9}, {100, 50}, 0},
        read_row{"two_answers_read_one_after_the_other", {text_bytes(20), text_bytes(30, 'A')}, {50, 50}, {9, 9}, {20, 30}, 0},
        read_row{"an_empty_read_moves_nothing", {text_bytes(5)}, {0, 5}, {0, 0}, {0, 5}, 0}),
    row_name{});

TEST_F(Int17, AReadEndsWithinItsOneTimeOutOverBothTransfers) {
    printer->answers.push_back(text_bytes(128));
    // The first packet comes at 600 ms. The 36 bytes still wanted cannot take a whole packet of
    // 64, so a second transfer is needed, and it may use only the time left over from the first.
    printer->in_packet_ms = 600;
    const uint32_t before = fake_bus.clock_ms;
    const xps_registers r = read(100);
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 64);
    // The second packet would have come 1200 ms after the call; the read gives up at its time-out.
    EXPECT_LE(fake_bus.clock_ms - before, READ_TIME_OUT_MS + MS_PER_TICK);
}

TEST_F(Int17, ReadsOfAPrinterWithOneBytePacketsStayInTheBuffer) {
    // With packets of one byte each packet is a whole one. The read must stop after three of the
    // five, as the caller's buffer has no room for a fourth.
    start({interface_bytes(0, 0, 7, 2, {endpoint_bytes(0x01, 2, 1), endpoint_bytes(0x82, 2, 1)})});
    printer->answers.push_back(text_bytes(5));
    const xps_registers r = read(3);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.cx, 3);
    EXPECT_EQ(got(3), text_bytes(3));
}

TEST_F(Int17, CountsOverstatedByTheHostDriverAreCutToTheLengthAsked) {
    // Added to the count of each transfer: a write of 5 bytes is reported as 305.
    fake_bus.cx_overstated = 300;
    EXPECT_EQ(call(0x1B20, LPT1, 10, 10).cx, 10);
    const xps_registers w = write(text_bytes(5));
    EXPECT_LE(w.cx, 5);
    printer->answers.push_back(text_bytes(26));
    // The packet of 26 bytes is reported as 326. Held bytes counted from that number would reach
    // past the record's own array, which the two bounds below rule out.
    const xps_registers r = read(10);
    EXPECT_EQ(r.cx, 10);
    EXPECT_LE(printers[LPT1].held_count, BULK_PACKET_MAX);
    EXPECT_LE(printers[LPT1].held_start + printers[LPT1].held_count, BULK_PACKET_MAX);
}

TEST_F(Int17, AStalledReadClearsTheHalt) {
    printer->in_stalls = true;
    const xps_registers r = read(64);
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 0);
    // The halt is cleared on 0082h, the IN endpoint with its direction bit, and not on the OUT
    // pipe.
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"IN 82 64", "02 01 0000 0082 0000"}));
    printer->in_stalls = false;
    printer->answers.push_back(text_bytes(4));
    EXPECT_EQ(read(64).cx, 4);
}

// With protocol 1 there is no IN endpoint to ask, so the read ends at once with no time-out spent.
TEST_F(Int17, AUnidirectionalPrinterReadsNothing) {
    start({printer_interface(0, 1)});
    const xps_registers r = read(64);
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 0);
    EXPECT_TRUE(fake_bus.requests.empty());
}

TEST_F(Int17, APrinterGoneFailsEveryLaterCallAtOnce) {
    printer->gone = true;
    xps_registers r = write(text_bytes(10));
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 0);
    // This one request finds out that the printer does not respond. The count is still 1 at the
    // end of the test: later calls answer from the port record without touching the bus.
    EXPECT_EQ(fake_bus.requests.size(), 1u);
    for (uint16_t ax : {0x1B20, 0x1B21, 0x1B22}) {
        r = call(ax, LPT1, 10, 10);
        EXPECT_EQ(r.ax, 0x0009);
        EXPECT_EQ(r.cx, 0);
    }
    EXPECT_EQ(bios(XPS_BIOS_STATUS, LPT1), 0x30);
    // 31h is the status of a lost printer, 30h, with the time-out bit 01h added because the
    // character was not taken.
    EXPECT_EQ(bios(XPS_BIOS_PRINT, LPT1), 0x31);
    EXPECT_EQ(bios(XPS_BIOS_INITIALISE, LPT1), 0x30);
    EXPECT_EQ(fake_bus.requests.size(), 1u);
    // The port stays the driver's.
    xps_registers test{0x1B00, 0x4C50, 0x5421, LPT1, 0};
    xps_answer_call(test);
    EXPECT_EQ(test.ax, 0x0000);
}

TEST_F(Int17, AHostDriverRemovedFirstLeavesThePrintersGone) {
    fake_bus.driver_present = false;
    const xps_registers r = call(0x1B20, LPT1, 100, 100);
    EXPECT_EQ(r.ax, 0x0009);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(bios(XPS_BIOS_STATUS, LPT1), 0x30);
    // The scripted gate would still carry out a transfer here. An empty log therefore shows that
    // the driver's presence was asked first.
    EXPECT_TRUE(fake_bus.requests.empty());
}

TEST_F(Int17, PrintACharacterSendsOneByteAndTheStatus) {
    EXPECT_EQ(bios(XPS_BIOS_PRINT, LPT1, 'Z'), 0x90);
    EXPECT_EQ(printer->received, bytes{'Z'});
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"OUT 01 1", "A1 01 0000 0000 0001"}));
}

TEST_F(Int17, ACharacterNotTakenAddsTheTimeOutBitAndKeepsWhatThePrinterHolds) {
    printer->out_room = 0;
    // 91h is the healthy 90h plus the time-out bit. No soft reset follows, unlike function 1B21h,
    // since it would discard the characters printed before.
    EXPECT_EQ(bios(XPS_BIOS_PRINT, LPT1, 'Z'), 0x91);
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"OUT 01 1", "A1 01 0000 0000 0001"}));
}

TEST_F(Int17, InitialiseIsASoftReset) {
    EXPECT_EQ(bios(XPS_BIOS_INITIALISE, LPT1), 0x90);
    // The status is asked after the reset, so AH describes the printer as the reset left it.
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"23 02 0000 0000 0000", "A1 01 0000 0000 0001"}));
}

TEST_F(Int17, TheLptDevicesOfThePorts) {
    EXPECT_EQ(lpt_device_of(LPT1), LPT_DEVICE_DOS_OWN | LPT_DEVICE_IOCTL);
    EXPECT_EQ(lpt_device_of(LPT2), LPT_DEVICE_NOT_ADDED);
    // Port 8 has no printer and yet gets a character device, while LPT2 without a printer gets
    // nothing.
    EXPECT_EQ(lpt_device_of(8), LPT_DEVICE_CHARACTER);
    // Moving the record moves the printer to LPT5 without a new search. The same printer now needs
    // a device of its own in place of the one DOS has for LPT1.
    printers[4] = printers[LPT1];
    memset(&printers[LPT1], 0, sizeof printers[LPT1]);
    EXPECT_EQ(lpt_device_of(4), LPT_DEVICE_CHARACTER | LPT_DEVICE_IOCTL);
    printers[8] = printers[4];
    EXPECT_EQ(lpt_device_of(8), LPT_DEVICE_CHARACTER | LPT_DEVICE_IOCTL);
}

TEST_F(Int17, WritesToALptDeviceGoToItsPrinter) {
    bytes data = text_bytes(12);
    uint16_t written = 0;
    EXPECT_EQ(lpt_device_write(LPT1, fake_caller_buffer(data), 12, &written), 1);
    EXPECT_EQ(written, 12);
    EXPECT_EQ(printer->received, data);
    // 0 tells that the port has no printer; a failed or partial write to a printer returns 1, with
    // the count in `written`.
    EXPECT_EQ(lpt_device_write(8, fake_caller_buffer(data), 12, &written), 0);
}

TEST_F(Int17, PrintDataThatALptDeviceCannotPlaceKeepsWhatThePrinterHolds) {
    printer->out_room = 128;
    bytes data = text_bytes(200);
    uint16_t written = 0;
    EXPECT_EQ(lpt_device_write(LPT1, fake_caller_buffer(data), 200, &written), 1);
    EXPECT_EQ(written, 128);
    // A partial write counts as carried out, with 128 of 200 bytes taken. The soft reset of
    // function 1B21h is absent here, so the 128 bytes stay in the printer.
    EXPECT_EQ(fake_bus.requests, (std::vector<std::string>{"OUT 01 200"}));
}

}  // namespace
