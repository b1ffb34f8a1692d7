// UHCI host controllers: reset, a frame list whose every entry leads to one queue head, transfer
// descriptors for control transfers, root port reset and enable. Everything the controller reads
// lies in the program's segment, where physical = segment x 16 + offset.
#include "hostdrv/platform/uhci.h"

#include "frame/platform/machine.h"
#include "hostdrv/platform/hardware.h"

namespace {

// Registers, from the I/O base.
constexpr uint16_t USBCMD = 0x00;
constexpr uint16_t USBSTS = 0x02;
constexpr uint16_t USBINTR = 0x04;
constexpr uint16_t FRNUM = 0x06;
constexpr uint16_t FRBASEADD = 0x08;
constexpr uint16_t PORTSC1 = 0x10;

constexpr uint16_t CMD_RUN = 0x0001;
constexpr uint16_t CMD_HOST_RESET = 0x0002;
constexpr uint16_t CMD_GLOBAL_RESET = 0x0004;
constexpr uint16_t CMD_CONFIGURED = 0x0040;
constexpr uint16_t CMD_MAX_PACKET_64 = 0x0080;
constexpr uint16_t STS_HALTED = 0x0020;
constexpr uint16_t STS_ALL = 0x003F;

constexpr uint16_t PORT_CONNECTED = 0x0001;
constexpr uint16_t PORT_ENABLED = 0x0004;
constexpr uint16_t PORT_CHANGES = 0x000A;      // connect and enable change, cleared by writing 1
constexpr uint16_t PORT_PRESENT = 0x0080;      // reads 1 on every port the controller has
constexpr uint16_t PORT_LOW_SPEED = 0x0100;
constexpr uint16_t PORT_RESET_BIT = 0x0200;
constexpr uint8_t PORTS_MAX = 8;

constexpr uint32_t LINK_TERMINATE = 0x1;
constexpr uint32_t LINK_QUEUE_HEAD = 0x2;
constexpr uint32_t LINK_DEPTH_FIRST = 0x4;

constexpr uint32_t TD_ACTIVE = 1ul << 23;
constexpr uint32_t TD_ERRORS = 0x7Eul << 16 & ~(1ul << 19);   // stall, buffer, babble, CRC/time-out, bit stuff
constexpr uint32_t TD_LOW_SPEED = 1ul << 26;
constexpr uint32_t TD_THREE_ERRORS = 3ul << 27;
constexpr uint32_t TD_SHORT_PACKET = 1ul << 29;
constexpr uint32_t TD_LENGTH_MASK = 0x7FF;
constexpr uint8_t PID_SETUP = 0x2D;
constexpr uint8_t PID_IN = 0x69;
constexpr uint8_t PID_OUT = 0xE1;

constexpr uint16_t FRAMES = 1024;
constexpr uint16_t TDS_MAX = 72;               // setup, 512 bytes in 8-byte packets, status
constexpr uint32_t PAGE = 4096;

constexpr uint16_t GLOBAL_RESET_TICKS = 2;     // at least 55 ms (the controller gives no clock yet)
constexpr uint16_t FRAME_MASK = 0x07FF;
constexpr uint16_t FRAMES_PER_WAIT_MAX = 1000;  // well inside the counter's 2048
constexpr uint32_t READS_PER_FRAME_MAX = 20000;  // a stopped frame counter still ends a wait
constexpr uint32_t READS_MAX = 100000;
constexpr uint16_t ROOT_RESET_MS = 50;
constexpr uint16_t ROOT_RECOVERY_MS = 10;
constexpr uint16_t ATTACH_DEBOUNCE_MS = 100;
constexpr uint16_t CONTROL_TIME_OUT_MS = 1000;
constexpr uint8_t ENABLE_TRIES = 10;

struct __attribute__((packed, aligned(16))) transfer_descriptor {
    uint32_t link;             // 00h next TD or QH, LINK_ bits
    uint32_t status;           // 04h actual length, status, control
    uint32_t token;            // 08h PID, address, endpoint, toggle, maximum length
    uint32_t buffer;           // 0Ch physical address
};
static_assert(sizeof(transfer_descriptor) == 16);

struct __attribute__((packed, aligned(16))) queue_head {
    uint32_t head;             // 00h next QH
    uint32_t element;          // 04h first TD still to run
    uint32_t unused[2];        // 08h
};
static_assert(sizeof(queue_head) == 16);

// The load's schedule: the frame list of the controller being enumerated (every entry leads to
// the queue head), the idle frame list of those done, the queue head and its descriptors.
struct schedule {
    uint32_t active_frames[FRAMES];
    uint32_t idle_frames[FRAMES];
    queue_head control;
    transfer_descriptor tds[TDS_MAX];
    usb_setup setup;
};

schedule* the_schedule;

uint32_t physical(const volatile void* p) {
    return static_cast<uint32_t>(machine_own_segment()) * 16 + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

uint16_t read16(const uhci_controller& c, uint16_t reg) { return port_in16(static_cast<uint16_t>(c.io_base + reg)); }
void write16(const uhci_controller& c, uint16_t reg, uint16_t v) { port_out16(static_cast<uint16_t>(c.io_base + reg), v); }
uint16_t port_register(uint8_t port) { return static_cast<uint16_t>(PORTSC1 + 2 * port); }

// Sets and clears bits of a root port's register without clearing its change bits by accident.
void change_port(const uhci_controller& c, uint8_t port, uint16_t set, uint16_t clear) {
    const uint16_t v = read16(c, port_register(port));
    write16(c, port_register(port), static_cast<uint16_t>(((v & ~PORT_CHANGES) | set) & ~clear));
}

// The schedule in the load's free memory, its frame lists on 4 KiB boundaries.
schedule& schedule_memory() {
    if (the_schedule == nullptr) {
        const uint32_t start = physical(hardware_free_memory());
        const uint32_t aligned = (start + PAGE - 1) & ~(PAGE - 1);
        the_schedule = reinterpret_cast<schedule*>(static_cast<uintptr_t>(aligned - physical(nullptr)));
        schedule& s = *the_schedule;
        for (uint16_t i = 0; i < FRAMES; ++i) {
            s.active_frames[i] = physical(&s.control) | LINK_QUEUE_HEAD;
            s.idle_frames[i] = LINK_TERMINATE;
        }
        s.control.head = LINK_TERMINATE;
        s.control.element = LINK_TERMINATE;
    }
    return *the_schedule;
}

uhci_controller& of(usb_host& host) { return *static_cast<uhci_controller*>(host.controller); }

// Waits by the controller's own frame counter, which a running controller moves on every
// millisecond: USB's timing in USB's time.
void wait_frames(const uhci_controller& c, uint16_t ms) {
    while (ms > 0) {
        const uint16_t chunk = ms < FRAMES_PER_WAIT_MAX ? ms : FRAMES_PER_WAIT_MAX;
        const uint16_t start = read16(c, FRNUM);
        const uint32_t bound = chunk * READS_PER_FRAME_MAX;
        for (uint32_t n = 0; n < bound && ((read16(c, FRNUM) - start) & FRAME_MASK) < chunk; ++n) {
        }
        ms = static_cast<uint16_t>(ms - chunk);
    }
}

// A stopped controller halts at the end of its frame.
int wait_halted(const uhci_controller& c) {
    for (uint32_t n = 0; n < READS_MAX; ++n) {
        if (read16(c, USBSTS) & STS_HALTED) return 1;
    }
    return 0;
}

void run_on(const uhci_controller& c, const uint32_t* frames) {
    write16(c, USBCMD, 0);
    wait_halted(c);
    port_out32(static_cast<uint16_t>(c.io_base + FRBASEADD), physical(frames));
    write16(c, FRNUM, 0);
    write16(c, USBSTS, STS_ALL);
    write16(c, USBCMD, CMD_RUN | CMD_CONFIGURED | CMD_MAX_PACKET_64);
}

int connected(usb_host& host, uint8_t port) { return (read16(of(host), port_register(port)) & PORT_CONNECTED) != 0; }

uint16_t reset_root_port(usb_host& host, uint8_t port, uint8_t* low_speed) {
    const uhci_controller& c = of(host);
    change_port(c, port, PORT_RESET_BIT, 0);
    wait_frames(c, ROOT_RESET_MS);
    change_port(c, port, 0, PORT_RESET_BIT);
    for (uint8_t i = 0; i < ENABLE_TRIES; ++i) {
        wait_frames(c, 1);
        const uint16_t v = read16(c, port_register(port));
        if (!(v & PORT_CONNECTED)) return ERROR_PORT_NOT_ENABLED;
        if (v & PORT_ENABLED) {
            write16(c, port_register(port), v);       // clears the change bits it reports
            wait_frames(c, ROOT_RECOVERY_MS);
            *low_speed = (v & PORT_LOW_SPEED) != 0;
            return TRANSFER_OK;
        }
        change_port(c, port, PORT_ENABLED, 0);
    }
    return ERROR_PORT_NOT_ENABLED;
}

void disable_root_port(usb_host& host, uint8_t port) { change_port(of(host), port, 0, PORT_ENABLED); }

uint32_t token(uint8_t pid, const usb_endpoint& e, uint8_t toggle, uint16_t length) {
    const uint32_t max = (length - 1u) & TD_LENGTH_MASK;    // 0 bytes is 7FFh
    return pid | static_cast<uint32_t>(e.address) << 8 | static_cast<uint32_t>(toggle) << 19 | max << 21;
}

uint16_t actual_length(uint32_t status) { return static_cast<uint16_t>((status + 1) & TD_LENGTH_MASK); }

// Builds the chain setup, data packets, status in the schedule's descriptors; gives their count.
uint16_t build_chain(schedule& s, const usb_endpoint& e, const usb_setup& setup, void* data) {
    const bool in = (setup.request_type & REQUEST_IN) != 0;
    const uint32_t control = TD_ACTIVE | TD_THREE_ERRORS | (e.low_speed ? TD_LOW_SPEED : 0);
    s.setup = setup;
    uint16_t n = 0;
    s.tds[n].status = control;
    s.tds[n].token = token(PID_SETUP, e, 0, sizeof setup);
    s.tds[n].buffer = physical(&s.setup);
    ++n;
    uint8_t toggle = 1;
    for (uint16_t at = 0; at < setup.length; at = static_cast<uint16_t>(at + e.max_packet)) {
        const uint16_t left = static_cast<uint16_t>(setup.length - at);
        const uint16_t size = left < e.max_packet ? left : e.max_packet;
        s.tds[n].status = control | TD_LENGTH_MASK | (in ? TD_SHORT_PACKET : 0);
        s.tds[n].token = token(in ? PID_IN : PID_OUT, e, toggle, size);
        s.tds[n].buffer = physical(static_cast<uint8_t*>(data) + at);
        toggle ^= 1;
        ++n;
    }
    s.tds[n].status = control;
    s.tds[n].token = token(in && setup.length != 0 ? PID_OUT : PID_IN, e, 1, 0);
    s.tds[n].buffer = 0;
    ++n;
    for (uint16_t i = 0; i + 1 < n; ++i) s.tds[i].link = physical(&s.tds[i + 1]) | LINK_DEPTH_FIRST;
    s.tds[n - 1].link = LINK_TERMINATE;
    return n;
}

// Where the chain stands: 1 done, 0 still running, or a transfer result of an error (with the
// TRANSFER_STATUS bit). A short IN packet stops the queue there; the status stage follows it.
uint16_t chain_state(schedule& s, uint16_t n, uint16_t* done, int* finished) {
    volatile transfer_descriptor* tds = s.tds;
    uint16_t moved = 0;
    *finished = 0;
    for (uint16_t i = 0; i < n; ++i) {
        const uint32_t status = tds[i].status;
        if (status & TD_ACTIVE) {
            *done = moved;
            return TRANSFER_OK;
        }
        if (status & TD_ERRORS) return static_cast<uint16_t>(TRANSFER_STATUS | (status >> 16 & 0xFF));
        if (i == 0 || i == n - 1) continue;
        const uint16_t length = actual_length(status);
        moved = static_cast<uint16_t>(moved + length);
        const uint16_t wanted = actual_length(tds[i].token >> 21);
        if ((tds[i].status & TD_SHORT_PACKET) && length < wanted) {
            // The rest of the data stage is skipped; only the status stage is left.
            for (uint16_t j = static_cast<uint16_t>(i + 1); j + 1 < n; ++j) tds[j].status = tds[j].status & ~TD_ACTIVE;
            reinterpret_cast<volatile queue_head&>(s.control).element = physical(&tds[n - 1]);
        }
    }
    *done = moved;
    *finished = 1;
    return TRANSFER_OK;
}

uint16_t control(usb_host& host, const usb_endpoint& e, const usb_setup& setup, void* data, uint16_t* done) {
    const uhci_controller& c = of(host);
    schedule& s = schedule_memory();
    *done = 0;
    if (e.max_packet == 0 || setup.length / e.max_packet + 3 > TDS_MAX) return ERROR_OUT_OF_MEMORY;
    const uint16_t n = build_chain(s, e, setup, data);
    // The whole chain is in memory before the controller is shown its first descriptor.
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    reinterpret_cast<volatile queue_head&>(s.control).element = physical(&s.tds[0]);
    volatile queue_head& head = s.control;
    for (uint16_t ms = 0; ms <= CONTROL_TIME_OUT_MS; ++ms) {
        int finished;
        const uint16_t r = chain_state(s, n, done, &finished);
        if (r != TRANSFER_OK || finished) {
            head.element = LINK_TERMINATE;
            return r;
        }
        if (read16(c, USBSTS) & STS_HALTED) break;    // a controller that stopped runs nothing more
        wait_frames(c, 1);
    }
    head.element = LINK_TERMINATE;
    wait_frames(c, 1);                         // the frame that may still read the chain ends
    return ERROR_TIMED_OUT;
}

void wait_ms(usb_host& host, uint16_t ms) { wait_frames(of(host), ms); }

}  // namespace

const usb_host_ops UHCI_OPS = {connected, reset_root_port, disable_root_port, control, wait_ms};

int uhci_in_use_by_bios(const uhci_controller& c, uint16_t legacy_support, bool io_decoded) {
    if (legacy_support & LEGACY_BIOS_BITS) return 1;
    if (!io_decoded) return 0;
    const uint16_t command = read16(c, USBCMD);
    return command != 0xFFFF && (command & CMD_RUN) != 0;
}

uint8_t uhci_start(uhci_controller& c) {
    schedule& s = schedule_memory();
    write16(c, USBINTR, 0);
    write16(c, USBCMD, CMD_GLOBAL_RESET);
    hardware_wait_ticks(GLOBAL_RESET_TICKS);
    write16(c, USBCMD, 0);
    hardware_wait_ticks(GLOBAL_RESET_TICKS);
    write16(c, USBCMD, CMD_HOST_RESET);
    uint32_t n = 0;
    while (read16(c, USBCMD) & CMD_HOST_RESET) {
        if (++n == READS_MAX) return 0;
    }
    write16(c, USBINTR, 0);
    run_on(c, s.active_frames);
    uint8_t ports = 0;
    while (ports < PORTS_MAX) {
        const uint16_t v = read16(c, port_register(ports));
        if (!(v & PORT_PRESENT) || v == 0xFFFF) break;
        ++ports;
    }
    wait_frames(c, ATTACH_DEBOUNCE_MS);
    return ports;
}

int uhci_schedule_fits(uint32_t free_bytes) { return free_bytes >= sizeof(schedule) + PAGE; }

void uhci_park(uhci_controller& c) { run_on(c, schedule_memory().idle_frames); }

void uhci_stop(uint16_t io_base) {
    const uhci_controller c{io_base};
    write16(c, USBCMD, 0);
    wait_halted(c);
    write16(c, USBCMD, CMD_HOST_RESET);
}
