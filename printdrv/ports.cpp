// PRINTDRV's port back-end: the extended printer services and the LPTn devices of the front
// (printer_front/) answered by the USB printers of the ports.
#include "frame/platform/sections.h"
#include "frame/usb_transfer_interface.h"
#include "printer_front/lpt_devices.h"
#include "printer_front/xps_front.h"
#include "printdrv/usb_printer.h"

namespace {

constexpr uint16_t LAST_PORT = XPS_PORTS - 1;     // LPT9: DYEMETER's installation check opens it first
constexpr uint16_t DOS_BUILT_IN_PORTS = 3;        // LPT1-LPT3 exist in every DOS
constexpr uint8_t STATUS_UNREAD = XPS_STATUS_ERROR | XPS_STATUS_TIME_OUT;
constexpr seg_off NO_BUFFER{0, 0};

// Needs no contents between calls: the byte of a GET_PORT_STATUS or of INT 17h AH=00h.
RESIDENT_SCRATCH uint8_t one_byte;

RESIDENT_CODE bool attached(uint16_t port) { return (printers[port].flags & PRINTER_ATTACHED) != 0; }
RESIDENT_CODE bool gone(const usb_printer& p) { return (p.flags & PRINTER_GONE) != 0; }

RESIDENT_CODE seg_off advanced(seg_off at, uint16_t by) { return seg_off{static_cast<uint16_t>(at.off + by), at.seg}; }

// INT 17h's status byte from GET_PORT_STATUS: a healthy printer gives 90h, one gone 30h.
RESIDENT_CODE uint8_t printer_status(usb_printer& p) {
    if (!gone(p)) {
        one_byte = 0;
        const usb_answer a = printer_control(p, REQUEST_IN | TYPE_CLASS_INTERFACE, GET_PORT_STATUS, 0, p.interface,
                                             usb_gate_far(&one_byte), 1);
        if (a.ax == USB_OK && a.cx == 1) {
            uint8_t status = XPS_STATUS_NOT_BUSY;
            if (one_byte & PORT_SELECT) status |= XPS_STATUS_SELECTED;
            if (one_byte & PORT_PAPER_EMPTY) status |= XPS_STATUS_PAPER_OUT;
            if (!(one_byte & PORT_NOT_ERROR)) status |= XPS_STATUS_ERROR;
            return status;
        }
    }
    return gone(p) ? XPS_STATUS_EMPTY_PORT : STATUS_UNREAD;
}

// The held bytes of the last IN packet, as many as `length` takes.
RESIDENT_CODE uint16_t take_held(usb_printer& p, seg_off to, uint16_t length) {
    const uint16_t n = p.held_count < length ? p.held_count : length;
    usb_gate_copy_out(to, p.held + p.held_start, n);
    p.held_start = static_cast<uint8_t>(p.held_start + n);
    p.held_count = static_cast<uint8_t>(p.held_count - n);
    return n;
}

}  // namespace

// The installation check always answers: PRINTDRV stays only with a printer to serve.
RESIDENT_CODE int xps_installation_check(xps_registers& r) {
    xps_answer_installed(r);
    return 1;
}

RESIDENT_CODE bool xps_port_test(uint16_t port) { return attached(port); }
RESIDENT_CODE bool xps_port_served(uint16_t port) { return attached(port); }

// GET_DEVICE_ID straight into the caller's buffer: the two length bytes and the text, cut to CX.
RESIDENT_CODE xps_transfer xps_device_id(uint16_t port, seg_off buffer, uint16_t length) {
    usb_printer& p = printers[port];
    if (gone(p)) return {XPS_TIMED_OUT, 0};
    const uint16_t index = static_cast<uint16_t>(p.interface << 8 | p.setting);
    const usb_answer a = printer_control(p, REQUEST_IN | TYPE_CLASS_INTERFACE, GET_DEVICE_ID, 0, index, buffer, length);
    if (a.ax != USB_OK) return {XPS_TIMED_OUT, 0};
    return {XPS_OK, a.cx < length ? a.cx : length};
}

namespace {

// The caller's bytes on the bulk OUT pipe: all of them, or the count the printer took. With
// `reset_when_held`, a printer that kept them waiting past the time-out is reset.
RESIDENT_CODE xps_transfer write_out(uint16_t port, seg_off buffer, uint16_t length, bool reset_when_held) {
    usb_printer& p = printers[port];
    if (gone(p)) return {XPS_TIMED_OUT, 0};
    if (length == 0) return {XPS_OK, 0};
    const usb_answer a = printer_bulk(p, false, buffer, length, WRITE_TIME_OUT_MS);
    if (a.ax == USB_OK) return {XPS_OK, length};
    if (a.ax == USB_ERR_TIMED_OUT && reset_when_held) printer_soft_reset(p);
    const uint16_t moved = a.cx < length ? a.cx : length;
    return {XPS_TIMED_OUT, moved};
}

}  // namespace

// INT 17h's write, a program's exchange with the printer: one held past the time-out is reset, so
// that the next exchange starts clean.
RESIDENT_CODE xps_transfer xps_write(uint16_t port, seg_off buffer, uint16_t length) {
    return write_out(port, buffer, length, true);
}

// Up to CX bytes from the bulk IN pipe, ending at a short packet, at CX bytes or at the time-out.
// Whole packets go straight into the caller's buffer; a rest shorter than a packet comes through
// the port's own packet buffer, and what did not fit waits there for the next read.
RESIDENT_CODE xps_transfer xps_read(uint16_t port, seg_off buffer, uint16_t length) {
    usb_printer& p = printers[port];
    if (gone(p) || p.in_endpoint == 0) return {XPS_TIMED_OUT, 0};
    // Held bytes that a short packet ended are the end of what the printer sent.
    const bool held_ended = p.held_count != 0 && (p.flags & PRINTER_HELD_SHORT);
    uint16_t moved = take_held(p, buffer, length);
    bool ended = held_ended && p.held_count == 0;
    const uint16_t started = usb_gate_ticks();
    const uint16_t whole = static_cast<uint16_t>((length - moved) / p.in_packet * p.in_packet);
    if (!ended && whole != 0) {
        const usb_answer a = printer_bulk(p, true, advanced(buffer, moved), whole, READ_TIME_OUT_MS);
        const uint16_t n = a.cx < whole ? a.cx : whole;
        moved = static_cast<uint16_t>(moved + n);
        ended = a.ax != USB_OK || n < whole;
    }
    // The rest within what is left of the one time-out of the whole read.
    const uint16_t spent_ticks = static_cast<uint16_t>(usb_gate_ticks() - started);
    if (!ended && moved < length && spent_ticks < READ_TIME_OUT_MS / MS_PER_TICK) {
        const uint16_t left_ms = static_cast<uint16_t>(READ_TIME_OUT_MS - spent_ticks * MS_PER_TICK);
        const usb_answer a = printer_bulk(p, true, usb_gate_far(p.held), p.in_packet, left_ms);
        p.held_start = 0;
        p.held_count = static_cast<uint8_t>(a.cx < p.in_packet ? a.cx : p.in_packet);
        p.flags = static_cast<uint8_t>(p.held_count < p.in_packet ? p.flags | PRINTER_HELD_SHORT : p.flags & ~PRINTER_HELD_SHORT);
        moved = static_cast<uint16_t>(moved + take_held(p, advanced(buffer, moved), static_cast<uint16_t>(length - moved)));
    }
    return {moved == length ? XPS_OK : XPS_TIMED_OUT, moved};
}

// AH=02h status, AH=00h a character on the bulk OUT pipe, AH=01h SOFT_RESET, each with the status
// byte after it, for the ports with a printer; the BIOS answers for the others.
RESIDENT_CODE int16_t xps_bios_function(uint8_t function, uint16_t port, uint8_t character) {
    if (!attached(port)) return -1;
    usb_printer& p = printers[port];
    uint8_t taken = XPS_STATUS_TIME_OUT;
    if (function == XPS_BIOS_PRINT && !gone(p)) {
        one_byte = character;
        // A character not taken keeps what the printer holds: DOS asks whether to try it again
        // (a printer out of paper mid-job), and a reset would throw the pages before it away.
        if (printer_bulk(p, false, usb_gate_far(&one_byte), 1, WRITE_TIME_OUT_MS).ax == USB_OK) taken = 0;
    }
    if (function == XPS_BIOS_INITIALISE && !gone(p)) printer_soft_reset(p);
    const uint8_t status = printer_status(p);
    return function == XPS_BIOS_PRINT ? static_cast<uint8_t>(status | taken) : status;
}

// A printer's port opens as a character device whose IOCTL query answers: DOS's own LPT1-LPT3
// (which print through INT 17h AH=00h), NUL for LPT4-LPT9, whose writes go to the printer. LPT9
// always opens, for the programs that look for the driver there.
RESIDENT_CODE uint8_t lpt_device_of(uint16_t port) {
    if (attached(port)) {
        return static_cast<uint8_t>((port < DOS_BUILT_IN_PORTS ? LPT_DEVICE_DOS_OWN : LPT_DEVICE_CHARACTER) | LPT_DEVICE_IOCTL);
    }
    return port == LAST_PORT ? LPT_DEVICE_CHARACTER : LPT_DEVICE_NOT_ADDED;
}

// Print data through DOS: a printer that holds it (out of paper mid-job) keeps what it has, since a
// reset would throw away the pages before it; DOS tells the short count.
RESIDENT_CODE int lpt_device_write(uint16_t port, seg_off buffer, uint16_t length, uint16_t* written) {
    if (!attached(port)) return 0;
    *written = write_out(port, buffer, length, false).cx;
    return 1;
}
