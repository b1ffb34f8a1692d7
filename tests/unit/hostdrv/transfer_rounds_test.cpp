// The rounds of a transfer over a scripted queue: an endpoint that gives or takes bytes packet by
// packet, NAKs, stalls or stops answering where the case says, as a controller runs a round's
// queue frame by frame (a NAKed packet is tried again next frame, a failed one or a short IN
// packet stops the queue there).
#include <gtest/gtest.h>

#include <vector>

#include "hostdrv/transfer_rounds.h"
#include "tests/unit/row_name.h"

namespace {

// The host side of a USB transfer is run here against a simulated controller, so that result, byte
// count and next toggle can be compared with what the endpoint saw. A case fills in a
// scripted_endpoint and calls run(), which puts a scripted_queue behind usb_host and hands the
// SCRIPTED operations to run_transfer. That code queues packets into slots, starts the round, lets
// frames pass through next_frame, reads the slot states and stops the round before it queues
// again. The endpoint outlives the call and keeps the record that the tests inspect, while
// breaches of the call order collect in `faults`.
constexpr uint16_t STALLED = TRANSFER_STATUS | 0x40;
constexpr uint16_t NO_HANDSHAKE = TRANSFER_STATUS | 0x44;   // three tries without one: stalled and CRC/time-out

// A packet as it was tried on the bus. `length` is the length asked for, not the bytes that moved,
// so an IN packet answered with nothing still shows its full length here.
struct sent_packet {
    uint8_t pid, toggle;
    uint16_t length;
};

// The endpoint: IN packets take from `to_give`; OUT packets go into `taken`. A packet is NAKed
// while fewer than `nak_frames` frames have passed since the packet before it was answered, or
// when an OUT would take more than `takes_at_most`; packet number `fails_at` (from 0, setup and
// status stages counted) fails with `failure`.
struct scripted_endpoint {
    std::vector<uint8_t> to_give;
    size_t given = 0;
    std::vector<uint8_t> taken;
    size_t takes_at_most = SIZE_MAX;
    uint16_t nak_frames = 0;
    uint16_t frame_ms = 1;        // what a wait for the next frame says passed (UINT16_MAX: halted)
    // Compared with the number of packets recorded so far, which is never negative, so -1 means
    // that no packet fails.
    int fails_at = -1;
    uint16_t failure = 0;

    // What the host saw.
    std::vector<sent_packet> packets;
    std::vector<uint8_t> round_sizes;
    uint32_t frames = 0;
    uint32_t frames_waited = 0;   // since the last packet answered
    // Starts true because the first round is queued before anything has been started; queue()
    // reports a fault while this is false.
    bool stopped = true;
    std::vector<std::string> faults;
};

// One place in the round. `state` goes from PACKET_WAITING to TRANSFER_OK or to the scripted
// failure, and `actual` holds the bytes moved; a NAKed packet keeps PACKET_WAITING and so is tried
// again in the next frame.
struct slot {
    usb_packet packet;
    uint16_t state = PACKET_WAITING;
    uint16_t actual = 0;
};

struct scripted_queue {
    scripted_endpoint* endpoint;
    std::vector<uint8_t> data;   // the transfer's buffer
    slot slots[ROUND_SLOTS];
    uint8_t count = 0;
};

// Relies on run() having put its scripted_queue into `controller`; the pointer holds only until
// run() returns.
scripted_queue& queue_of(usb_host& host) { return *static_cast<scripted_queue*>(host.controller); }

void queue(usb_host& host, uint8_t n, const usb_packet& p) {
    scripted_queue& q = queue_of(host);
    if (n >= ROUND_SLOTS) q.endpoint->faults.push_back("a slot beyond the queue");
    if (!q.endpoint->stopped) q.endpoint->faults.push_back("a packet queued while the round runs");
    // State and count are set afresh, since the slot may still hold the outcome of the round
    // before.
    q.slots[n] = slot{p, PACKET_WAITING, 0};
}

void start(usb_host& host, uint8_t count) {
    scripted_queue& q = queue_of(host);
    q.count = count;
    q.endpoint->stopped = false;
    q.endpoint->round_sizes.push_back(count);
}

uint16_t state(usb_host& host, uint8_t n, uint16_t* actual) {
    *actual = queue_of(host).slots[n].actual;
    return queue_of(host).slots[n].state;
}

void stop(usb_host& host) { queue_of(host).endpoint->stopped = true; }

// One frame: the queue runs from its first waiting packet until one is NAKed, fails or is short.
uint16_t next_frame(usb_host& host) {
    scripted_queue& q = queue_of(host);
    scripted_endpoint& e = *q.endpoint;
    ++e.frames;
    ++e.frames_waited;
    // A frame without a running round still counts and still reports its time, but touches no
    // slot.
    if (e.stopped) return e.frame_ms;
    for (uint8_t i = 0; i < q.count; ++i) {
        slot& s = q.slots[i];
        if (s.state == TRANSFER_OK) {
            // A short packet from an earlier frame must hold the queue just as it did in its own
            // frame, or the packets behind it would run one frame later.
            if (s.packet.pid == PID_IN && s.actual < s.packet.length) break;   // short: the queue stops
            continue;
        }
        // Neither done nor waiting means failed: the packets behind it stay untried.
        if (s.state != PACKET_WAITING) break;
        const usb_packet& p = s.packet;
        const bool data = p.length != 0 && p.pid != PID_SETUP;
        // The test for 0 is needed: frames_waited is 0 right after an answer, and 0 <= 0 would
        // allow one packet a frame. With nak_frames 9 a packet is answered in the 10th frame, and
        // the one behind it waits from 0 again.
        if (e.nak_frames != 0 && e.frames_waited <= e.nak_frames) break;
        // The packet is refused whole: with 640 bytes taken and a limit of 700, another 64 would
        // make 704, so nothing of it is stored.
        if (data && p.pid == PID_OUT && e.taken.size() + p.length > e.takes_at_most) break;
        if (static_cast<int>(e.packets.size()) == e.fails_at) {
            // The failed packet is recorded too, so a transfer that stops correctly leaves
            // fails_at + 1 packets.
            e.packets.push_back({p.pid, p.toggle, p.length});
            s.state = e.failure;
            break;
        }
        e.packets.push_back({p.pid, p.toggle, p.length});
        e.frames_waited = 0;
        if (p.pid == PID_IN) {
            const size_t left = e.to_give.size() - e.given;
            // With nothing left to give, n is 0 and the endpoint answers with a zero-length packet
            // instead of a NAK. That is short for any data packet, but not for a status stage,
            // whose length is 0.
            const uint16_t n = static_cast<uint16_t>(left < p.length ? left : p.length);
            // at() throws on an offset past the buffer, so a wrongly placed packet fails the test
            // instead of writing elsewhere.
            for (uint16_t b = 0; b < n; ++b) q.data.at(p.offset + b) = e.to_give[e.given + b];
            e.given += n;
            s.actual = n;
        } else if (p.pid == PID_OUT) {
            for (uint16_t b = 0; b < p.length; ++b) e.taken.push_back(q.data.at(p.offset + b));
            s.actual = p.length;
        } else {
            s.actual = p.length;
        }
        s.state = TRANSFER_OK;
        if (p.pid == PID_IN && s.actual < p.length) break;
    }
    return e.frame_ms;
}

const usb_round_ops SCRIPTED = {queue, start, state, stop, next_frame};

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> v(n);
    // The pattern repeats after 256 bytes, as 7 and 256 have no common factor. Bytes 64 apart
    // differ by 192, so a packet stored one place too early or too late is noticed.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    return v;
}

struct outcome {
    uint16_t result, done;
    uint8_t toggle;
};

// Without a buffer the transfer works on t.length zero bytes, for cases that don't look at the
// data. With one, the queue works on a copy, which is written back afterwards.
outcome run(scripted_endpoint& e, const usb_transfer& t, std::vector<uint8_t>* buffer = nullptr) {
    scripted_queue q{&e, buffer ? *buffer : std::vector<uint8_t>(t.length), {}, 0};
    usb_host host{nullptr, nullptr, &q, 0, 0, 0};
    outcome o{};
    o.result = run_transfer(host, SCRIPTED, t, &o.done, &o.toggle);
    if (buffer) *buffer = q.data;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(e.faults.empty()) << e.faults.front();
    // Holds for failed and timed-out transfers as well: a round left running could still move
    // bytes after the caller has its result.
    EXPECT_TRUE(e.stopped) << "the last round is still on the bus";
    for (uint8_t size : e.round_sizes) EXPECT_LE(size, ROUND_SLOTS);
    return o;
}

// Each data packet's toggle is the one before flipped, from `first` on.
void expect_toggles_alternate(const scripted_endpoint& e, uint8_t first) {
    uint8_t expected = first;
    for (const sent_packet& p : e.packets) {
        // Setup and status stages have fixed toggles outside the sequence. A data packet answered
        // with zero bytes is not skipped, since its asked length is not 0.
        if (p.pid == PID_SETUP || p.length == 0) continue;
        EXPECT_EQ(p.toggle, expected);
        expected ^= 1;
    }
}

struct bulk_in_case {
    const char* name;
    uint16_t length, packet_size;
    size_t device_has;
    uint8_t first_toggle;
    uint16_t done;
    size_t packets;
    uint8_t next_toggle;
};

class BulkIn : public testing::TestWithParam<bulk_in_case> {};

// The toggle flips once per answered packet, the short or empty one included: 128 bytes asked for
// in 1000 make two full packets and an empty one, three flips from 0 to 1.
TEST_P(BulkIn, MovesWhatTheDeviceGivesAndCarriesTheToggle) {
    const bulk_in_case& c = GetParam();
    scripted_endpoint e;
    e.to_give = counting(c.device_has);
    // A filler the loop at the end looks for, to show that nothing was written behind the bytes
    // counted in `done`.
    std::vector<uint8_t> buffer(c.length, 0xEE);
    // In order: control transfer or not, IN or not, first toggle, packet size, length, time-out in
    // milliseconds.
    const outcome o = run(e, usb_transfer{false, true, c.first_toggle, c.packet_size, c.length, 1000}, &buffer);
    EXPECT_EQ(o.result, TRANSFER_OK);
    EXPECT_EQ(o.done, c.done);
    EXPECT_EQ(e.packets.size(), c.packets);
    EXPECT_EQ(o.toggle, c.next_toggle);
    expect_toggles_alternate(e, c.first_toggle);
    for (uint16_t i = 0; i < c.done; ++i) ASSERT_EQ(buffer[i], e.to_give[i]) << "byte " << i;
    for (uint16_t i = c.done; i < c.length; ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " past the data";
}

// The lengths lie around the 16 data packets of a round: 1024 bytes fill one, 1088 need a 17th
// packet. 300 bytes in packets of 8 are 37 whole ones and one of 4; 65535 bytes are 1023 whole
// ones and one of 63.
INSTANTIATE_TEST_SUITE_P(Rounds, BulkIn, testing::Values(
    bulk_in_case{"one_short_packet", 64, 64, 26, 0, 26, 1, 1},
    bulk_in_case{"exactly_the_length", 128, 64, 500, 1, 128, 2, 1},
    bulk_in_case{"sixteen_packets_fill_one_round", 1024, 64, 1024, 0, 1024, 16, 0},
    bulk_in_case{"seventeenth_packet_in_a_second_round", 1088, 64, 2000, 0, 1088, 17, 1},
    bulk_in_case{"short_packet_in_the_second_round", 4000, 64, 1100, 1, 1100, 18, 1},
    bulk_in_case{"zero_length_packet_ends_it", 1000, 64, 128, 0, 128, 3, 1},
    bulk_in_case{"last_packet_shorter_than_the_packet_size", 70, 64, 70, 0, 70, 2, 0},
    bulk_in_case{"packets_of_8_bytes", 300, 8, 300, 0, 300, 38, 0},
    bulk_in_case{"largest_length", 65535, 64, 70000, 0, 65535, 1024, 0}), row_name{});

TEST(Rounds, BulkOutHandsEveryByteInOrderAcrossRounds) {
    scripted_endpoint e;
    std::vector<uint8_t> buffer = counting(1100);
    const outcome o = run(e, usb_transfer{false, false, 1, 64, 1100, 1000}, &buffer);
    EXPECT_EQ(o.result, TRANSFER_OK);
    EXPECT_EQ(o.done, 1100);
    EXPECT_EQ(e.taken, buffer);
    EXPECT_EQ(e.packets.size(), 18u) << "17 whole packets and 12 bytes";
    EXPECT_EQ(e.round_sizes, (std::vector<uint8_t>{16, 2}));
    expect_toggles_alternate(e, 1);
    EXPECT_EQ(o.toggle, 1) << "18 packets from toggle 1";
}

struct failure_case {
    const char* name;
    bool in;
    int fails_at;
    uint16_t failure;
    uint16_t done;
    uint8_t next_toggle;
};

class BulkFailure : public testing::TestWithParam<failure_case> {};

// `done` is fails_at times 64 and the toggle is the parity of fails_at, as the packets before it
// were whole: failing at 19 gives 1216 bytes and toggle 1.
TEST_P(BulkFailure, EndsAtThePacketThatFailedWithWhatMovedBefore) {
    const failure_case& c = GetParam();
    scripted_endpoint e;
    e.to_give = counting(5000);
    e.fails_at = c.fails_at;
    e.failure = c.failure;
    const outcome o = run(e, usb_transfer{false, c.in, 0, 64, 3000, 1000});
    EXPECT_EQ(o.result, c.failure);
    EXPECT_EQ(o.done, c.done);
    EXPECT_EQ(o.toggle, c.next_toggle) << "the failed packet's toggle is the next";
    EXPECT_EQ(e.packets.size(), static_cast<size_t>(c.fails_at + 1)) << "nothing after the failed packet";
}

// Packet 16 is the first of the second round and 19 its fourth, so these rows also check that the
// first round's bytes are kept.
INSTANTIATE_TEST_SUITE_P(Rounds, BulkFailure, testing::Values(
    failure_case{"stall_on_the_first_packet", false, 0, STALLED, 0, 0},
    failure_case{"stall_in_the_second_round", false, 19, STALLED, 19 * 64, 1},
    failure_case{"no_handshake_on_an_in_packet", true, 3, NO_HANDSHAKE, 192, 1},
    failure_case{"babble", true, 16, TRANSFER_STATUS | 0x50, 1024, 0}), row_name{});

TEST(Rounds, ANakingEndpointTimesOutWithNothingMovedAndTheToggleKept) {
    scripted_endpoint e;
    // Far longer than the time-out, so the packet is never answered.
    e.nak_frames = 60000;
    const outcome o = run(e, usb_transfer{false, true, 1, 64, 64, 300});
    EXPECT_EQ(o.result, ERROR_TIMED_OUT);
    EXPECT_EQ(o.done, 0);
    EXPECT_EQ(o.toggle, 1);
    EXPECT_GE(e.frames, 300u);
    EXPECT_LE(e.frames, 302u) << "the time-out, and the frame that ends the round";
}

TEST(Rounds, AHaltedControllerEndsTheTimeOutAtOnce) {
    // Its frame counter stands: the first wait says the whole time-out has passed.
    scripted_endpoint e;
    e.nak_frames = 60000;
    e.frame_ms = UINT16_MAX;
    const outcome o = run(e, usb_transfer{false, true, 0, 64, 64, 60000});
    EXPECT_EQ(o.result, ERROR_TIMED_OUT);
    EXPECT_LE(e.frames, 2u);
}

TEST(Rounds, ElapsedTimeSaturatesInsteadOfWrapping) {
    scripted_endpoint e;
    e.nak_frames = 60000;
    e.frame_ms = 40000;
    // The largest time-out there is: a sum wrapped to 14464 would lie below it and the wait would
    // go on, while a sum held at 65535 reaches it.
    const outcome o = run(e, usb_transfer{false, true, 0, 64, 64, 65535});
    EXPECT_EQ(o.result, ERROR_TIMED_OUT);
    EXPECT_LE(e.frames, 3u) << "40000 and 40000 ms are past 65535, not 14464";
}

TEST(Rounds, AnOutTransferTimedOutCountsThePacketsTakenBeforeTheNaks) {
    scripted_endpoint e;
    // The NAKs begin at the 11th packet, in the middle of the first round, so the packets done in
    // an unfinished round must be counted.
    e.takes_at_most = 700;
    std::vector<uint8_t> buffer = counting(2000);
    const outcome o = run(e, usb_transfer{false, false, 0, 64, 2000, 200}, &buffer);
    EXPECT_EQ(o.result, ERROR_TIMED_OUT);
    EXPECT_EQ(o.done, 640) << "ten packets fit into 700 bytes";
    EXPECT_EQ(o.toggle, 0) << "ten packets from toggle 0";
    EXPECT_EQ(e.taken, std::vector<uint8_t>(buffer.begin(), buffer.begin() + 640));
}

TEST(Rounds, OneTimeOutCoversEveryRound) {
    // Each packet waits 9 frames: 40 packets would take 400 frames, past the 200 of the time-out.
    scripted_endpoint e;
    e.nak_frames = 9;
    // The first round takes 160 frames and leaves 40 for four more packets. Were the time-out
    // started anew for each round, the rounds of 160, 160 and 80 frames would all fit and the
    // transfer would succeed.
    const outcome o = run(e, usb_transfer{false, false, 0, 64, 40 * 64, 200});
    EXPECT_EQ(o.result, ERROR_TIMED_OUT);
    EXPECT_EQ(o.done, 20 * 64);
    EXPECT_LE(e.frames, 202u);
}

TEST(Rounds, ControlInSendsSetupDataAndAnOutStatusStage) {
    scripted_endpoint e;
    e.to_give = counting(18);
    // The toggle given here is 0, yet the data stage has to start at 1: a control transfer sets
    // its own toggles.
    const outcome o = run(e, usb_transfer{true, true, 0, 8, 18, 1000});
    EXPECT_EQ(o.result, TRANSFER_OK);
    EXPECT_EQ(o.done, 18);
    ASSERT_EQ(e.packets.size(), 5u);
    EXPECT_EQ(e.packets[0].pid, PID_SETUP);
    EXPECT_EQ(e.packets[0].toggle, 0);
    EXPECT_EQ(e.packets[0].length, 8);
    EXPECT_EQ(e.packets[1].toggle, 1) << "the data stage starts at toggle 1";
    EXPECT_EQ(e.packets[3].length, 2);
    EXPECT_EQ(e.packets[4].pid, PID_OUT);
    EXPECT_EQ(e.packets[4].toggle, 1);
    EXPECT_EQ(e.packets[4].length, 0);
    // Setup, packets of 8, 8 and 2 bytes and the status stage share a round. The last packet asks
    // for just 2 bytes, so it isn't short and doesn't hold up the status stage.
    EXPECT_EQ(e.round_sizes, (std::vector<uint8_t>{5}));
}

TEST(Rounds, AShortControlReadAcrossRoundsEndsItsDataStageThenSendsTheStatusStage) {
    // 512 bytes asked in 8-byte packets, 300 given: 37 whole packets and one of 4.
    scripted_endpoint e;
    e.to_give = counting(300);
    const outcome o = run(e, usb_transfer{true, true, 0, 8, 512, 1000});
    EXPECT_EQ(o.result, TRANSFER_OK);
    EXPECT_EQ(o.done, 300);
    // The ten slots behind the short packet never reach the bus and are not counted.
    ASSERT_EQ(e.packets.size(), 1u + 38u + 1u);
    EXPECT_EQ(e.packets.back().pid, PID_OUT);
    EXPECT_EQ(e.packets.back().toggle, 1);
    expect_toggles_alternate(e, 1);
    EXPECT_EQ(e.round_sizes, (std::vector<uint8_t>{17, 16, 16, 1}))
        << "setup and 16 packets, 16, 16 of which the 6th was short, then the status stage alone";
}

TEST(Rounds, AControlTransferWithoutDataHasAnInStatusStage) {
    scripted_endpoint e;
    const outcome o = run(e, usb_transfer{true, false, 0, 64, 0, 1000});
    EXPECT_EQ(o.result, TRANSFER_OK);
    ASSERT_EQ(e.packets.size(), 2u);
    EXPECT_EQ(e.packets[0].pid, PID_SETUP);
    EXPECT_EQ(e.packets[1].pid, PID_IN);
    EXPECT_EQ(e.packets[1].toggle, 1);
}

TEST(Rounds, AControlOutStallingItsStatusStageFails) {
    scripted_endpoint e;
    // Packet 0 is the setup, 1 and 2 carry the 16 bytes, 3 is the status stage; the bytes stay
    // counted although the transfer fails.
    e.fails_at = 3;
    e.failure = STALLED;
    const outcome o = run(e, usb_transfer{true, false, 0, 8, 16, 1000});
    EXPECT_EQ(o.result, STALLED);
    EXPECT_EQ(o.done, 16);
    EXPECT_EQ(e.packets[3].pid, PID_IN);
}

}  // namespace
