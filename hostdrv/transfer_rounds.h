// A control or bulk transfer run as rounds: a bounded number of packets queued at a time (the
// setup and status stages where they fall), the data toggle carried from round to round, a short
// IN packet ending the data stage, one time-out over the whole transfer. A controller type gives
// the queue of one round (usb_round_ops); the rounds above it are the same for every type.
#ifndef HOSTDRV_TRANSFER_ROUNDS_H
#define HOSTDRV_TRANSFER_ROUNDS_H

#include <stdint.h>

#include "hostdrv/usb_host.h"

// Data packets of one round, and the queue slots with the setup and status stages beside them.
constexpr uint8_t ROUND_PACKETS = 16;
constexpr uint8_t ROUND_SLOTS = ROUND_PACKETS + 2;

constexpr uint8_t PID_SETUP = 0x2D;
constexpr uint8_t PID_IN = 0x69;
constexpr uint8_t PID_OUT = 0xE1;

// One packet of a round: its token, data toggle, the bytes it may move, and where they lie from
// the start of the transfer's data (the setup stage's 8 bytes are the type's own).
struct usb_packet {
    uint8_t pid;
    uint8_t toggle;
    uint16_t length;
    uint16_t offset;
};

// A packet's state as a round reads it: done (with its bytes), still waiting (not yet run, or
// NAKed), or a transfer result with the status byte that ended it.
constexpr uint16_t PACKET_WAITING = 0x0001;

struct usb_round_ops {
    // Puts `packet` into queue slot `slot` (from 0, below ROUND_SLOTS).
    void (*queue)(usb_host& host, uint8_t slot, const usb_packet& packet);
    // Starts the first `count` slots, one after the other.
    void (*start)(usb_host& host, uint8_t count);
    // TRANSFER_OK and the bytes moved, PACKET_WAITING, or TRANSFER_STATUS with the status byte.
    uint16_t (*state)(usb_host& host, uint8_t slot, uint16_t* actual);
    // Takes the round off the bus; no slot changes afterwards.
    void (*stop)(usb_host& host);
    // Waits for the bus's next frame: the milliseconds that passed, at least 1.
    uint16_t (*next_frame)(usb_host& host);
};

// Runs `t` round after round: TRANSFER_OK, TRANSFER_STATUS with the status byte of the packet
// that failed, or ERROR_TIMED_OUT when packets were still waiting at the time-out. `*done` gets
// the data bytes moved, `*toggle` the toggle of the next data packet, whatever the result.
uint16_t run_transfer(usb_host& host, const usb_round_ops& ops, const usb_transfer& t, uint16_t* done,
                      uint8_t* toggle);

#endif
