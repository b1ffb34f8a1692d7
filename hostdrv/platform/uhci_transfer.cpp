// UHCI transfers, resident: every frame list entry leads to one queue head, the anchor; while a
// round runs, the queue head of its transfer descriptors hangs behind the anchor, and taking it
// off again unhooks it there, so that what the descriptors say is final one frame later. The
// controllers that share the frame list with the one that runs a transfer are paused meanwhile.
#include "frame/platform/machine.h"
#include "frame/platform/sections.h"
#include "hostdrv/bus_table.h"
#include "hostdrv/platform/uhci_registers.h"
#include "hostdrv/transfer_rounds.h"

namespace {

constexpr uint8_t TD_STATUS_ACTIVE = 0x80;
constexpr uint8_t TD_STATUS_ERRORS = 0x76;     // stall, buffer, babble, CRC/time-out, bit stuff (not NAK)
constexpr uint8_t TD_CONTROL_SHORT_PACKET = 0x20;
constexpr uint8_t TD_CONTROL_THREE_ERRORS = 0x18;
constexpr uint8_t TD_CONTROL_LOW_SPEED = 0x04;
constexpr uint16_t TD_LENGTH_MASK = 0x7FF;
constexpr uint8_t TOKEN_MAX_LENGTH_SHIFT = 5;  // in token_high
constexpr uint8_t TOKEN_TOGGLE_SHIFT = 3;

// The round being run: its controller, endpoint, and the physical address of its data.
struct uhci_round {
    const uhci_controller* controller;
    usb_endpoint endpoint;
    uint32_t data;
};

// The round being run and the host its queue functions get: scratch, one transfer at a time (the
// load's enumeration uses them too, once it has read its command tail there; it makes no DOS call
// while a transfer runs).
RESIDENT_SCRATCH uhci_round round;
RESIDENT_SCRATCH usb_host on_round;

RESIDENT_CODE const uhci_round& round_of(usb_host& host) { return *static_cast<const uhci_round*>(host.controller); }
RESIDENT_CODE volatile uhci_descriptors& descriptor_pool() { return *uhci_pool; }

RESIDENT_CODE void queue(usb_host& host, uint8_t slot, const usb_packet& p) {
    const uhci_round& r = round_of(host);
    volatile transfer_descriptor& td = descriptor_pool().tds[slot];
    const uint8_t number = r.endpoint.number;
    td.actual = TD_LENGTH_MASK;
    td.token_low = static_cast<uint16_t>(p.pid | r.endpoint.address << 8 | (number & 1) << 15);
    td.token_high = static_cast<uint16_t>(number >> 1 | p.toggle << TOKEN_TOGGLE_SHIFT |
                                          ((p.length - 1u) & TD_LENGTH_MASK) << TOKEN_MAX_LENGTH_SHIFT);  // 0 bytes: 7FFh
    td.buffer = p.pid == PID_SETUP ? uhci_physical(&uhci_pool->setup) : r.data + p.offset;
    td.control = static_cast<uint8_t>(TD_CONTROL_THREE_ERRORS | (r.endpoint.low_speed ? TD_CONTROL_LOW_SPEED : 0) |
                                      (p.pid == PID_IN ? TD_CONTROL_SHORT_PACKET : 0));
    td.status = TD_STATUS_ACTIVE;
}

RESIDENT_CODE void start(usb_host&, uint8_t count) {
    __atomic_signal_fence(__ATOMIC_SEQ_CST);   // the setup stage's bytes are written
    volatile uhci_descriptors& d = descriptor_pool();
    const uint32_t first = uhci_physical(&d.tds[0]);
    // Slots behind the round, left active by an earlier one that ended early, are idle now.
    for (uint8_t i = 0; i < ROUND_SLOTS; ++i) {
        volatile transfer_descriptor& td = d.tds[i];
        if (i >= count) td.status = 0;
        td.link = i + 1 < count ? (first + (i + 1u) * sizeof(transfer_descriptor)) | LINK_DEPTH_FIRST : LINK_TERMINATE;
    }
    d.round.head = LINK_TERMINATE;
    d.round.element = first;
    // Every descriptor is in memory before the anchor shows the controller the first.
    d.anchor.head = uhci_physical(&d.round) | LINK_QUEUE_HEAD;
}

RESIDENT_CODE uint16_t state(usb_host&, uint8_t slot, uint16_t* actual) {
    const volatile transfer_descriptor& td = descriptor_pool().tds[slot];
    const uint8_t s = td.status;
    if (s & TD_STATUS_ACTIVE) return PACKET_WAITING;
    if (s & TD_STATUS_ERRORS) return static_cast<uint16_t>(TRANSFER_STATUS | s);
    *actual = static_cast<uint16_t>((td.actual + 1) & TD_LENGTH_MASK);
    return TRANSFER_OK;
}

// The next frame by the frame counter; a halted controller runs nothing more, so its time is up.
RESIDENT_CODE uint16_t next_frame(usb_host& host) {
    const uhci_controller& c = *round_of(host).controller;
    const uint16_t start_frame = uhci_read16(c, FRNUM);
    for (uint32_t n = 0; n < READS_PER_FRAME_MAX; ++n) {
        const uint16_t passed = (uhci_read16(c, FRNUM) - start_frame) & FRAME_MASK;
        if (passed != 0) return passed;
        if (uhci_read16(c, USBSTS) & STS_HALTED) return UINT16_MAX;
    }
    return 1;
}

// Unhooked from the anchor, the round's queue is not read in the next frame. In this very frame
// the controller may still be on the bus with one of its descriptors, or about to write back the
// queue head's element after the descriptor whose status was just seen done: a write that would
// land on the next round's element. So the frame's end is awaited before the queue is set anew.
RESIDENT_CODE void stop(usb_host& host) {
    descriptor_pool().anchor.head = LINK_TERMINATE;
    next_frame(host);
}

RESIDENT_CONST const usb_round_ops UHCI_ROUNDS = {queue, start, state, stop, next_frame};

// A queue head in the shared frame list is run by every running controller, on its own bus: the
// others stop at the end of their frame until the transfer is over.
RESIDENT_CODE uint8_t pause_others(const uhci_controller& c) {
    uint8_t paused = 0;
    if (!uhci_pool->shared) return 0;
    for (uint8_t i = 0; i < bus->host_count && i < HOSTS_MAX; ++i) {
        const host_record& h = bus->hosts[i];
        if (h.io_base == c.io_base) continue;   // every host of the table is a UHCI controller
        const uhci_controller other{h.io_base};
        const uint16_t command = uhci_read16(other, USBCMD);
        if (!(command & CMD_RUN)) continue;
        uhci_write16(other, USBCMD, command & ~CMD_RUN);
        uhci_wait_halted(other);
        paused = static_cast<uint8_t>(paused | 1u << i);
    }
    return paused;
}

RESIDENT_CODE void resume_others(uint8_t paused) {
    for (uint8_t i = 0; i < bus->host_count && i < HOSTS_MAX; ++i) {
        if (!(paused & 1u << i)) continue;
        const uhci_controller other{bus->hosts[i].io_base};
        uhci_write16(other, USBCMD, uhci_read16(other, USBCMD) | CMD_RUN);
    }
}

}  // namespace

RESIDENT_BSS uhci_descriptors* uhci_pool;

RESIDENT_CODE uint32_t uhci_physical(const volatile void* p) {
    return static_cast<uint32_t>(machine_own_segment()) * 16 + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

RESIDENT_CODE uint16_t uhci_read16(const uhci_controller& c, uint16_t reg) {
    return port_in16(static_cast<uint16_t>(c.io_base + reg));
}

RESIDENT_CODE void uhci_write16(const uhci_controller& c, uint16_t reg, uint16_t v) {
    port_out16(static_cast<uint16_t>(c.io_base + reg), v);
}

RESIDENT_CODE int uhci_wait_halted(const uhci_controller& c) {
    for (uint32_t n = 0; n < READS_MAX; ++n) {
        if (uhci_read16(c, USBSTS) & STS_HALTED) return 1;
    }
    return 0;
}

void uhci_clear_schedule() {
    volatile uhci_descriptors& d = descriptor_pool();
    d.anchor.head = LINK_TERMINATE;
    d.anchor.element = LINK_TERMINATE;
    d.round.element = LINK_TERMINATE;
}

uint32_t uhci_schedule_entry() { return uhci_physical(&uhci_pool->anchor) | LINK_QUEUE_HEAD; }

void uhci_share_frame_list() { uhci_pool->shared = 1; }

RESIDENT_CODE uint16_t uhci_transfer(usb_host& host, usb_transfer_request& r) {
    // A transfer may last its whole time-out: the PC's interrupts go on meanwhile.
    machine_enable_interrupts();
    const uhci_controller& c = *static_cast<const uhci_controller*>(host.controller);
    uhci_pool->setup = r.setup;
    const uint32_t physical = r.data.own != nullptr ? uhci_physical(r.data.own)
                                                    : static_cast<uint32_t>(r.data.caller.seg) * 16 + r.data.caller.off;
    round = uhci_round{&c, r.endpoint, physical};
    on_round = usb_host{host.ops, host.transfers, &round, host.index, host.root_ports, host.next_address};
    const uint8_t paused = pause_others(c);
    const uint16_t result = run_transfer(on_round, UHCI_ROUNDS, r.shape, &r.done, &r.shape.toggle);
    resume_others(paused);
    return result;
}

RESIDENT_CONST const usb_transfer_ops UHCI_TRANSFERS = {uhci_transfer};
