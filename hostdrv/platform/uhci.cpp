// UHCI host controllers: reset, the load's two frame lists (one whose every entry leads to the
// transfers' queue head, one whose entries all end the schedule), root port reset and enable.
// Everything the controller reads lies in the program's segment, where physical = segment x 16 +
// offset. The transfers themselves are resident (uhci_transfer.cpp).
#include "hostdrv/platform/uhci.h"

#include "frame/platform/machine.h"
#include "hostdrv/platform/hardware.h"
#include "hostdrv/platform/uhci_registers.h"

namespace {

constexpr uint16_t PORT_CONNECTED = 0x0001;
constexpr uint16_t PORT_ENABLED = 0x0004;
constexpr uint16_t PORT_CHANGES = 0x000A;      // connect and enable change, cleared by writing 1
constexpr uint16_t PORT_PRESENT = 0x0080;      // reads 1 on every port the controller has
constexpr uint16_t PORT_LOW_SPEED = 0x0100;
constexpr uint16_t PORT_RESET_BIT = 0x0200;
constexpr uint8_t PORTS_MAX = 8;

constexpr uint32_t PAGE = 4096;

constexpr uint16_t GLOBAL_RESET_TICKS = 2;     // at least 55 ms (the controller gives no clock yet)
constexpr uint16_t ROOT_RESET_MS = 50;
constexpr uint16_t ROOT_RECOVERY_MS = 10;
constexpr uint16_t ATTACH_DEBOUNCE_MS = 100;
constexpr uint8_t ENABLE_TRIES = 10;

// The load's frame lists: that of the controller being enumerated (every entry leads to the
// transfers' queue head), and the idle one of those done.
struct schedule {
    uint32_t active_frames[FRAMES];
    uint32_t idle_frames[FRAMES];
};

schedule* the_schedule;

uint16_t port_register(uint8_t port) { return static_cast<uint16_t>(PORTSC1 + 2 * port); }

// Sets and clears bits of a root port's register without clearing its change bits by accident.
void change_port(const uhci_controller& c, uint8_t port, uint16_t set, uint16_t clear) {
    const uint16_t v = uhci_read16(c, port_register(port));
    uhci_write16(c, port_register(port), static_cast<uint16_t>(((v & ~PORT_CHANGES) | set) & ~clear));
}

// The frame lists in the load's free memory, on 4 KiB boundaries.
schedule& schedule_memory() {
    if (the_schedule == nullptr) {
        const uint32_t start = uhci_physical(hardware_free_memory());
        const uint32_t aligned = (start + PAGE - 1) & ~(PAGE - 1);
        the_schedule = reinterpret_cast<schedule*>(static_cast<uintptr_t>(aligned - uhci_physical(nullptr)));
        schedule& s = *the_schedule;
        uhci_clear_schedule();
        const uint32_t entry = uhci_schedule_entry();
        for (uint16_t i = 0; i < FRAMES; ++i) {
            s.active_frames[i] = entry;
            s.idle_frames[i] = LINK_TERMINATE;
        }
    }
    return *the_schedule;
}

const uhci_controller& of(usb_host& host) { return *static_cast<const uhci_controller*>(host.controller); }

void run_on(const uhci_controller& c, const uint32_t* frames) {
    uhci_write16(c, USBCMD, 0);
    uhci_wait_halted(c);
    port_out32(static_cast<uint16_t>(c.io_base + FRBASEADD), uhci_physical(frames));
    uhci_write16(c, FRNUM, 0);
    uhci_write16(c, USBSTS, STS_ALL);
    uhci_write16(c, USBCMD, CMD_RUN | CMD_CONFIGURED | CMD_MAX_PACKET_64);
}

int connected(usb_host& host, uint8_t port) {
    return (uhci_read16(of(host), port_register(port)) & PORT_CONNECTED) != 0;
}

uint16_t reset_root_port(usb_host& host, uint8_t port, uint8_t* low_speed) {
    const uhci_controller& c = of(host);
    change_port(c, port, PORT_RESET_BIT, 0);
    uhci_wait_frames(c, ROOT_RESET_MS);
    change_port(c, port, 0, PORT_RESET_BIT);
    for (uint8_t i = 0; i < ENABLE_TRIES; ++i) {
        uhci_wait_frames(c, 1);
        const uint16_t v = uhci_read16(c, port_register(port));
        if (!(v & PORT_CONNECTED)) return ERROR_PORT_NOT_ENABLED;
        if (v & PORT_ENABLED) {
            uhci_write16(c, port_register(port), v);       // clears the change bits it reports
            uhci_wait_frames(c, ROOT_RECOVERY_MS);
            *low_speed = (v & PORT_LOW_SPEED) != 0;
            return TRANSFER_OK;
        }
        change_port(c, port, PORT_ENABLED, 0);
    }
    return ERROR_PORT_NOT_ENABLED;
}

void disable_root_port(usb_host& host, uint8_t port) { change_port(of(host), port, 0, PORT_ENABLED); }

void wait_ms(usb_host& host, uint16_t ms) { uhci_wait_frames(of(host), ms); }

}  // namespace

// USB's timing in USB's time: a running controller moves its frame counter every millisecond.
void uhci_wait_frames(const uhci_controller& c, uint16_t ms) {
    constexpr uint16_t FRAMES_PER_WAIT_MAX = 1000;  // well inside the counter's 2048
    while (ms > 0) {
        const uint16_t chunk = ms < FRAMES_PER_WAIT_MAX ? ms : FRAMES_PER_WAIT_MAX;
        const uint16_t start_frame = uhci_read16(c, FRNUM);
        const uint32_t bound = chunk * READS_PER_FRAME_MAX;
        for (uint32_t n = 0; n < bound && ((uhci_read16(c, FRNUM) - start_frame) & FRAME_MASK) < chunk; ++n) {
        }
        ms = static_cast<uint16_t>(ms - chunk);
    }
}

const usb_host_ops UHCI_OPS = {connected, reset_root_port, disable_root_port, wait_ms};

int uhci_in_use_by_bios(const uhci_controller& c, uint16_t legacy_support, bool io_decoded) {
    if (legacy_support & LEGACY_BIOS_BITS) return 1;
    if (!io_decoded) return 0;
    const uint16_t command = uhci_read16(c, USBCMD);
    return command != 0xFFFF && (command & CMD_RUN) != 0;
}

uint8_t uhci_start(uhci_controller& c) {
    schedule& s = schedule_memory();
    uhci_write16(c, USBINTR, 0);
    uhci_write16(c, USBCMD, CMD_GLOBAL_RESET);
    hardware_wait_ticks(GLOBAL_RESET_TICKS);
    uhci_write16(c, USBCMD, 0);
    hardware_wait_ticks(GLOBAL_RESET_TICKS);
    uhci_write16(c, USBCMD, CMD_HOST_RESET);
    uint32_t n = 0;
    while (uhci_read16(c, USBCMD) & CMD_HOST_RESET) {
        if (++n == READS_MAX) return 0;
    }
    uhci_write16(c, USBINTR, 0);
    run_on(c, s.active_frames);
    uint8_t ports = 0;
    while (ports < PORTS_MAX) {
        const uint16_t v = uhci_read16(c, port_register(ports));
        if (!(v & PORT_PRESENT) || v == 0xFFFF) break;
        ++ports;
    }
    uhci_wait_frames(c, ATTACH_DEBOUNCE_MS);
    return ports;
}

int uhci_schedule_fits(uint32_t free_bytes) { return free_bytes >= sizeof(schedule) + PAGE; }

void uhci_park(uhci_controller& c) { run_on(c, schedule_memory().idle_frames); }

void uhci_stop(uint16_t io_base) {
    const uhci_controller c{io_base};
    uhci_write16(c, USBCMD, 0);
    uhci_wait_halted(c);
    uhci_write16(c, USBCMD, CMD_HOST_RESET);
}
