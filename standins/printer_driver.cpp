// The resident printer driver stand-in on INT 17h: installation check, port test, status, Device ID,
// write and read, answered from the loaded ports with the simulated driver's conventions.
#include "standins/printer_driver.h"

#include "frame/platform/machine.h"
#include "resident/resident.h"
#include "standins/printer_ports.h"
#include "standins/resident.h"

namespace {

constexpr uint8_t PRINTER_INT = 0x17;
constexpr uint16_t XPS_TEST = 0x1B00;            // installation check (DX=FFFFh) and port test
constexpr uint16_t XPS_DEVICE_ID = 0x1B20;
constexpr uint16_t XPS_WRITE = 0x1B21;
constexpr uint16_t XPS_READ = 0x1B22;
constexpr uint8_t XPS_STATUS = 0x02;             // AH: the BIOS printer status
constexpr uint16_t SIGNATURE_BX = 0x4C50;
constexpr uint16_t SIGNATURE_CX = 0x5421;
constexpr uint16_t ALL_PORTS = 0xFFFF;

constexpr uint16_t OK = 0x0000;
constexpr uint16_t ERR_NOT_SERVED = 0x0001;
constexpr uint16_t TIMEOUT = 0x0009;             // the device stopped before CX bytes: CX is the short count

RESIDENT_CODE const printer_description* description() { return description_at<printer_description>(0); }

RESIDENT_CODE void answer(uint16_t ax, uint16_t cx) {
    resident_regs.ax = ax;
    resident_regs.cx = cx;
}

RESIDENT_CODE seg_off caller_buffer() { return seg_off{resident_regs.bx, resident_regs.ds}; }

// INT 17/1B00 with DX=FFFFh - INSTALLATION CHECK; passed on when the driver keeps silent.
RESIDENT_CODE resident_call installation_check() {
    const printer_description* d = description();
    if (d->install_silent) return resident_call_passed_on;
    resident_regs.ax = OK;
    resident_regs.bx = SIGNATURE_CX;
    resident_regs.cx = SIGNATURE_BX;
    resident_regs.dx = ALL_PORTS;
    const register_patch& p = d->install;
    if (p.mask & PATCH_AX) resident_regs.ax = p.ax;
    if (p.mask & PATCH_BX) resident_regs.bx = p.bx;
    if (p.mask & PATCH_CX) resident_regs.cx = p.cx;
    if (p.mask & PATCH_DX) resident_regs.dx = p.dx;
    return resident_call_served;
}

// INT 17/1B00 with DX=port - TEST PORT: swapped signatures when the port test serves it.
RESIDENT_CODE void port_test(uint16_t port) {
    if (port < XPS_PORT_COUNT && (port_record(port).flags & PORT_INT17)) {
        resident_regs.ax = OK;
        resident_regs.bx = SIGNATURE_CX;
        resident_regs.cx = SIGNATURE_BX;
    } else {
        resident_regs.ax = ERR_NOT_SERVED;
    }
}

// The device behind a served port for a transfer, or nullptr with the refusal answered.
RESIDENT_CODE const attached_record* transfer_device(uint16_t port) {
    if (port >= XPS_PORT_COUNT || !port_served(port_record(port))) {
        answer(ERR_NOT_SERVED, 0);
        return nullptr;
    }
    const attached_record* d = attached_device(port_record(port));
    if (d == nullptr) answer(TIMEOUT, 0);
    return d;
}

// INT 17/1B20 - GET DEVICE ID (DS:BX buffer, CX length)
RESIDENT_CODE void device_id(uint16_t port) {
    const attached_record* d = transfer_device(port);
    if (d == nullptr) return;
    if (d->device_id == 0) {
        answer(TIMEOUT, 0);
        return;
    }
    const auto* id = description_at<counted_string>(d->device_id);
    uint16_t n = id->count < resident_regs.cx ? id->count : resident_regs.cx;
    if ((d->flags & ATTACHED_ID_CX) && d->device_id_cx < n) n = d->device_id_cx;
    far_copy_out(caller_buffer(), id->bytes, n);
    answer((d->flags & ATTACHED_ID_AX) ? d->device_id_ax : OK, (d->flags & ATTACHED_ID_CX) ? d->device_id_cx : n);
}

// INT 17/1B21 - WRITE (DS:BX buffer, CX length)
RESIDENT_CODE void write(uint16_t port) {
    const attached_record* d = transfer_device(port);
    if (d == nullptr) return;
    if (d->flags & ATTACHED_WRITE_FAILS) {
        answer(TIMEOUT, 0);
        return;
    }
    if (d->kind == ATTACHED_EPSON) epson_receive(port, *d, caller_buffer(), resident_regs.cx);
    answer(OK, resident_regs.cx);
}

// INT 17/1B22 - READ (DS:BX buffer, CX length): fewer bytes than asked is a time-out.
RESIDENT_CODE void read(uint16_t port) {
    const attached_record* d = transfer_device(port);
    if (d == nullptr) return;
    const uint16_t max = resident_regs.cx;
    uint16_t n = 0;
    if (d->kind == ATTACHED_EPSON && !(d->flags & ATTACHED_READS_EMPTY)) n = epson_take_reply(port, caller_buffer(), max);
    answer(n < max ? TIMEOUT : OK, n);
}

// INT 17/02 - GET STATUS, for the ports the machine file names; the BIOS answers for the others.
RESIDENT_CODE resident_call status(uint16_t port) {
    if (port >= XPS_PORT_COUNT || !(port_record(port).flags & PORT_LISTED)) return resident_call_passed_on;
    resident_regs.ax = static_cast<uint16_t>(port_record(port).status << 8 | (resident_regs.ax & 0x00FF));
    return resident_call_served;
}

}  // namespace

RESIDENT_CODE resident_call printer_interrupt() {
    const uint16_t ax = resident_regs.ax;
    const uint16_t port = resident_regs.dx;
    if (ax == XPS_TEST && resident_regs.bx == SIGNATURE_BX && resident_regs.cx == SIGNATURE_CX) {
        if (port == ALL_PORTS) return installation_check();
        port_test(port);
    } else if (ax == XPS_DEVICE_ID) {
        device_id(port);
    } else if (ax == XPS_WRITE) {
        write(port);
    } else if (ax == XPS_READ) {
        read(port);
    } else if ((ax >> 8) == XPS_STATUS) {
        return status(port);
    } else {
        return resident_call_passed_on;
    }
    return resident_call_served;
}

RESIDENT_CODE resident_call resident_dispatch(uint8_t vector) {
    return vector == PRINTER_INT ? printer_interrupt() : lpt_device_call();
}

RESIDENT_CODE const printer_port_record& port_record(uint16_t port) { return description()->ports[port]; }

RESIDENT_CODE const attached_record* attached_device(const printer_port_record& p) {
    return p.device != 0 ? description_at<attached_record>(p.device) : nullptr;
}

RESIDENT_CODE bool port_served(const printer_port_record& p) { return (p.flags & (PORT_IOCTL | PORT_INT17)) != 0; }
