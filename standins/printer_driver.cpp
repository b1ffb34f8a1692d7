// The resident printer driver stand-in on INT 17h: installation check, port test, status, Device ID,
// write and read, answered from the loaded ports with the simulated driver's conventions.
#include "standins/printer_driver.h"

#include "frame/platform/machine.h"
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

const printer_description* description() { return description_at<printer_description>(0); }

void answer(uint16_t ax, uint16_t cx) {
    standin_regs.ax = ax;
    standin_regs.cx = cx;
}

seg_off caller_buffer() { return seg_off{standin_regs.bx, standin_regs.ds}; }

// INT 17/1B00 with DX=FFFFh - INSTALLATION CHECK; 0 when the driver keeps silent.
int installation_check() {
    const printer_description* d = description();
    if (d->install_silent) return 0;
    standin_regs.ax = OK;
    standin_regs.bx = SIGNATURE_CX;
    standin_regs.cx = SIGNATURE_BX;
    standin_regs.dx = ALL_PORTS;
    const register_patch& p = d->install;
    if (p.mask & PATCH_AX) standin_regs.ax = p.ax;
    if (p.mask & PATCH_BX) standin_regs.bx = p.bx;
    if (p.mask & PATCH_CX) standin_regs.cx = p.cx;
    if (p.mask & PATCH_DX) standin_regs.dx = p.dx;
    return 1;
}

// INT 17/1B00 with DX=port - TEST PORT: swapped signatures when the port test serves it.
void port_test(uint16_t port) {
    if (port < XPS_PORT_COUNT && (port_record(port).flags & PORT_INT17)) {
        standin_regs.ax = OK;
        standin_regs.bx = SIGNATURE_CX;
        standin_regs.cx = SIGNATURE_BX;
    } else {
        standin_regs.ax = ERR_NOT_SERVED;
    }
}

// The device behind a served port for a transfer, or nullptr with the refusal answered.
const attached_record* transfer_device(uint16_t port) {
    if (port >= XPS_PORT_COUNT || !port_served(port_record(port))) {
        answer(ERR_NOT_SERVED, 0);
        return nullptr;
    }
    const attached_record* d = attached_device(port_record(port));
    if (d == nullptr) answer(TIMEOUT, 0);
    return d;
}

// INT 17/1B20 - GET DEVICE ID (DS:BX buffer, CX length)
void device_id(uint16_t port) {
    const attached_record* d = transfer_device(port);
    if (d == nullptr) return;
    if (d->device_id == 0) {
        answer(TIMEOUT, 0);
        return;
    }
    const auto* id = description_at<counted_string>(d->device_id);
    uint16_t n = id->count < standin_regs.cx ? id->count : standin_regs.cx;
    if ((d->flags & ATTACHED_ID_CX) && d->device_id_cx < n) n = d->device_id_cx;
    far_copy_out(caller_buffer(), id->bytes, n);
    answer((d->flags & ATTACHED_ID_AX) ? d->device_id_ax : OK, (d->flags & ATTACHED_ID_CX) ? d->device_id_cx : n);
}

// INT 17/1B21 - WRITE (DS:BX buffer, CX length)
void write(uint16_t port) {
    const attached_record* d = transfer_device(port);
    if (d == nullptr) return;
    if (d->flags & ATTACHED_WRITE_FAILS) {
        answer(TIMEOUT, 0);
        return;
    }
    if (d->kind == ATTACHED_EPSON) epson_receive(port, *d, caller_buffer(), standin_regs.cx);
    answer(OK, standin_regs.cx);
}

// INT 17/1B22 - READ (DS:BX buffer, CX length): fewer bytes than asked is a time-out.
void read(uint16_t port) {
    const attached_record* d = transfer_device(port);
    if (d == nullptr) return;
    const uint16_t max = standin_regs.cx;
    uint16_t n = 0;
    if (d->kind == ATTACHED_EPSON && !(d->flags & ATTACHED_READS_EMPTY)) n = epson_take_reply(port, caller_buffer(), max);
    answer(n < max ? TIMEOUT : OK, n);
}

// INT 17/02 - GET STATUS, for the ports the machine file names.
int status(uint16_t port) {
    if (port >= XPS_PORT_COUNT || !(port_record(port).flags & PORT_LISTED)) return 0;
    standin_regs.ax = static_cast<uint16_t>(port_record(port).status << 8 | (standin_regs.ax & 0x00FF));
    return 1;
}

}  // namespace

int printer_interrupt() {
    const uint16_t ax = standin_regs.ax;
    const uint16_t port = standin_regs.dx;
    if (ax == XPS_TEST && standin_regs.bx == SIGNATURE_BX && standin_regs.cx == SIGNATURE_CX) {
        if (port == ALL_PORTS) return installation_check();
        port_test(port);
    } else if (ax == XPS_DEVICE_ID) {
        device_id(port);
    } else if (ax == XPS_WRITE) {
        write(port);
    } else if (ax == XPS_READ) {
        read(port);
    } else {
        return (ax >> 8) == XPS_STATUS && status(port);
    }
    return 1;
}

extern "C" int standin_dispatch(uint8_t vector) {
    return vector == PRINTER_INT ? printer_interrupt() : lpt_device_call();
}

const printer_port_record& port_record(uint16_t port) { return description()->ports[port]; }

const attached_record* attached_device(const printer_port_record& p) {
    return p.device != 0 ? description_at<attached_record>(p.device) : nullptr;
}

int port_served(const printer_port_record& p) { return (p.flags & (PORT_IOCTL | PORT_INT17)) != 0; }
