// The resident printer driver stand-in's port back-end: what the extended printer services' front
// and the LPTn devices (printer_front/) answer, from the loaded ports with the simulated driver's
// conventions.
#include "frame/platform/machine.h"
#include "printer_front/lpt_devices.h"
#include "printer_front/xps_front.h"
#include "resident/resident.h"
#include "standins/printer_ports.h"
#include "standins/resident.h"

static_assert(XPS_PORT_COUNT == XPS_PORTS);

namespace {

RESIDENT_CODE const printer_description* description() { return description_at<printer_description>(0); }

constexpr uint8_t DOS_BUILT_IN_PORTS = 3;         // LPT1-LPT3 exist in every DOS

}  // namespace

// INT 17/1B00 with DX=FFFFh - INSTALLATION CHECK; passed on when the driver keeps silent.
RESIDENT_CODE int xps_installation_check(xps_registers& r) {
    const printer_description* d = description();
    if (d->install_silent) return 0;
    xps_answer_installed(r);
    const register_patch& p = d->install;
    if (p.mask & PATCH_AX) r.ax = p.ax;
    if (p.mask & PATCH_BX) r.bx = p.bx;
    if (p.mask & PATCH_CX) r.cx = p.cx;
    if (p.mask & PATCH_DX) r.dx = p.dx;
    return 1;
}

RESIDENT_CODE bool xps_port_test(uint16_t port) { return (port_record(port).flags & PORT_INT17) != 0; }

RESIDENT_CODE bool xps_port_served(uint16_t port) { return port_served(port_record(port)); }

// INT 17/1B20 - GET DEVICE ID: the device's text with its two length bytes, cut to CX.
RESIDENT_CODE xps_transfer xps_device_id(uint16_t port, seg_off buffer, uint16_t length) {
    const attached_record* d = attached_device(port_record(port));
    if (d == nullptr || d->device_id == 0) return {XPS_TIMED_OUT, 0};
    const auto* id = description_at<counted_string>(d->device_id);
    uint16_t n = id->count < length ? id->count : length;
    if ((d->flags & ATTACHED_ID_CX) && d->device_id_cx < n) n = d->device_id_cx;
    far_copy_out(buffer, id->bytes, n);
    return {(d->flags & ATTACHED_ID_AX) ? d->device_id_ax : XPS_OK, (d->flags & ATTACHED_ID_CX) ? d->device_id_cx : n};
}

// INT 17/1B21 - WRITE
RESIDENT_CODE xps_transfer xps_write(uint16_t port, seg_off buffer, uint16_t length) {
    const attached_record* d = attached_device(port_record(port));
    if (d == nullptr || (d->flags & ATTACHED_WRITE_FAILS)) return {XPS_TIMED_OUT, 0};
    if (d->kind == ATTACHED_EPSON) epson_receive(port, *d, buffer, length);
    return {XPS_OK, length};
}

// INT 17/1B22 - READ: fewer bytes than asked is a time-out.
RESIDENT_CODE xps_transfer xps_read(uint16_t port, seg_off buffer, uint16_t length) {
    const attached_record* d = attached_device(port_record(port));
    if (d == nullptr) return {XPS_TIMED_OUT, 0};
    uint16_t n = 0;
    if (d->kind == ATTACHED_EPSON && !(d->flags & ATTACHED_READS_EMPTY)) n = epson_take_reply(port, buffer, length);
    return {n < length ? XPS_TIMED_OUT : XPS_OK, n};
}

// INT 17/02 - GET STATUS, for the ports the machine file names; the BIOS answers for the others,
// and for printing and initialising.
RESIDENT_CODE int16_t xps_bios_function(uint8_t function, uint16_t port, uint8_t) {
    if (function != XPS_BIOS_STATUS || !(port_record(port).flags & PORT_LISTED)) return -1;
    return port_record(port).status;
}

// The LPTn devices: DOS keeps its own LPT1-LPT3 unless the driver's device must answer the IOCTL
// query or show as no character device.
RESIDENT_CODE uint8_t lpt_device_of(uint16_t port) {
    const printer_port_record& p = port_record(port);
    if (!(p.flags & PORT_LISTED) || p.dos_device == DOS_DEVICE_NONE) return LPT_DEVICE_NOT_ADDED;
    if (port < DOS_BUILT_IN_PORTS && !(p.flags & PORT_IOCTL) && p.dos_device == DOS_DEVICE_CHARACTER) {
        return LPT_DEVICE_NOT_ADDED;
    }
    const uint8_t ioctl = (p.flags & PORT_IOCTL) ? LPT_DEVICE_IOCTL : 0;
    return static_cast<uint8_t>((p.dos_device == DOS_DEVICE_CHARACTER ? LPT_DEVICE_CHARACTER : LPT_DEVICE_NOT_CHARACTER) | ioctl);
}

// Print data written to the device goes to NUL, as to a printer that takes it all.
RESIDENT_CODE int lpt_device_write(uint16_t, seg_off, uint16_t, uint16_t*) { return 0; }

RESIDENT_CODE const printer_port_record& port_record(uint16_t port) { return description()->ports[port]; }

RESIDENT_CODE const attached_record* attached_device(const printer_port_record& p) {
    return p.device != 0 ? description_at<attached_record>(p.device) : nullptr;
}

RESIDENT_CODE bool port_served(const printer_port_record& p) { return (p.flags & (PORT_IOCTL | PORT_INT17)) != 0; }
