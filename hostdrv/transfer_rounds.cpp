// The rounds of a transfer over a controller type's queue: which packets go into a round, what a
// round's packets moved, and the one time-out over them all.
#include "hostdrv/transfer_rounds.h"

#include "frame/platform/sections.h"

namespace {

// How far the transfer is, as the rounds done so far leave it.
struct progress {
    uint16_t moved;
    uint8_t toggle;            // of the next data packet
    bool setup_left;
    bool status_left;
    bool data_ended;           // a short IN packet came
};

// The slots of one round: the setup stage (when left), data packets, the status stage (when
// the data stage is over with this round).
struct round_plan {
    uint8_t first_data;
    uint8_t data_count;
    uint8_t count;
};

RESIDENT_CODE bool data_left(const usb_transfer& t, const progress& p) { return !p.data_ended && p.moved < t.length; }

RESIDENT_CODE uint16_t packet_bytes(const usb_transfer& t, uint16_t offset) {
    const uint16_t left = static_cast<uint16_t>(t.length - offset);
    return left < t.packet_size ? left : t.packet_size;
}

RESIDENT_CODE round_plan queue_round(usb_host& host, const usb_round_ops& ops, const usb_transfer& t,
                                     const progress& p) {
    round_plan r{0, 0, 0};
    if (p.setup_left) ops.queue(host, r.count++, usb_packet{PID_SETUP, 0, sizeof(usb_setup), 0});
    r.first_data = r.count;
    uint16_t at = p.moved;
    uint8_t toggle = p.toggle;
    while (data_left(t, p) && at < t.length && r.data_count < ROUND_PACKETS) {
        const uint16_t n = packet_bytes(t, at);
        ops.queue(host, r.count++, usb_packet{t.in ? PID_IN : PID_OUT, toggle, n, at});
        at = static_cast<uint16_t>(at + n);
        toggle ^= 1;
        ++r.data_count;
    }
    if (p.status_left && (p.data_ended || at == t.length)) {
        // The status stage goes the other way than the data, IN when there is none; toggle 1.
        const uint8_t pid = t.in && t.length != 0 ? PID_OUT : PID_IN;
        ops.queue(host, r.count++, usb_packet{pid, 1, 0, 0});
    }
    return r;
}

// Reads the round's slots in order into `p`, up to the first that is not done: TRANSFER_OK when
// the round is over (every slot done, or a short IN packet, behind which the queue stops),
// PACKET_WAITING, or the result of the packet that failed.
RESIDENT_CODE uint16_t read_round(usb_host& host, const usb_round_ops& ops, const usb_transfer& t,
                                  const round_plan& r, progress& p) {
    for (uint8_t slot = 0; slot < r.count; ++slot) {
        uint16_t actual = 0;
        const uint16_t state = ops.state(host, slot, &actual);
        if (state != TRANSFER_OK) return state;
        if (slot < r.first_data) {
            p.setup_left = false;
        } else if (slot >= r.first_data + r.data_count) {
            p.status_left = false;
        } else {
            const uint16_t asked = packet_bytes(t, p.moved);
            p.moved = static_cast<uint16_t>(p.moved + (actual < asked ? actual : asked));
            p.toggle ^= 1;
            if (actual < asked) {
                p.data_ended = true;
                return TRANSFER_OK;
            }
        }
    }
    return TRANSFER_OK;
}

}  // namespace

RESIDENT_CODE uint16_t run_transfer(usb_host& host, const usb_round_ops& ops, const usb_transfer& t, uint16_t* done,
                                    uint8_t* toggle) {
    progress p{0, static_cast<uint8_t>(t.control ? 1 : t.toggle), t.control, t.control, false};
    uint32_t elapsed = 0;     // at most the time-out and one wait more: no wrap
    uint16_t result = TRANSFER_OK;
    // Every round moves the transfer on (a stage, a packet, or the end of the data stage) or ends
    // it; every wait adds at least a millisecond to `elapsed`.
    while (result == TRANSFER_OK && (p.setup_left || p.status_left || data_left(t, p))) {
        const round_plan r = queue_round(host, ops, t, p);
        ops.start(host, r.count);
        for (;;) {
            progress now = p;
            uint16_t state = read_round(host, ops, t, r, now);
            if (state == PACKET_WAITING && elapsed >= t.time_out_ms) {
                // Off the bus first, so that what the slots say no longer changes.
                ops.stop(host);
                now = p;
                state = read_round(host, ops, t, r, now);
                if (state == PACKET_WAITING) state = ERROR_TIMED_OUT;
            }
            if (state != PACKET_WAITING) {
                p = now;
                result = state;
                break;
            }
            elapsed += ops.next_frame(host);
        }
        ops.stop(host);
    }
    *done = p.moved;
    *toggle = p.toggle;
    return result;
}
