// The USB printers PRINTDRV serves, one record per LPT port, and the class and standard requests
// it makes of them with their time-outs (the printer class 1.1; USB 2.0 chapter 9).
#ifndef PRINTDRV_USB_PRINTER_H
#define PRINTDRV_USB_PRINTER_H

#include <stdint.h>

#include "frame/far.h"
#include "frame/usb_requests.h"
#include "printer_front/xps_front.h"
#include "printdrv/usb_gate.h"

constexpr uint8_t USB_CLASS_PRINTER = 7;
constexpr uint8_t PRINTER_UNIDIRECTIONAL = 1;    // interface protocol: bulk OUT only
constexpr uint8_t PRINTER_BIDIRECTIONAL = 2;     // bulk OUT and bulk IN

// Time-outs in milliseconds: each control request, each write, each read.
constexpr uint16_t CONTROL_TIME_OUT_MS = 1000;
constexpr uint16_t WRITE_TIME_OUT_MS = 5000;
constexpr uint16_t READ_TIME_OUT_MS = 1000;

// The largest bulk packet of a full-speed endpoint, which the host driver's transfers take.
constexpr uint8_t BULK_PACKET_MAX = 64;

constexpr uint8_t PRINTER_ATTACHED = 0x01;       // the port has a printer
constexpr uint8_t PRINTER_GONE = 0x02;           // it stopped answering: every later call fails at once
constexpr uint8_t PRINTER_HELD_SHORT = 0x04;     // the held bytes end a short packet: the end of an answer

struct usb_printer {
    uint8_t flags;                   // PRINTER_ bits
    uint8_t host;
    uint8_t address;
    uint8_t interface;
    uint8_t setting;                 // the alternate setting in use
    uint8_t out_endpoint;            // bulk OUT endpoint number
    uint8_t in_endpoint;             // bulk IN endpoint address (80h set); 0 on a unidirectional printer
    uint8_t out_packet;              // wMaxPacketSize, 1-64
    uint8_t in_packet;
    uint8_t out_toggle;              // the data toggle of the next packet
    uint8_t in_toggle;
    uint8_t held_start;              // bytes of the last IN packet that the caller had no room for
    uint8_t held_count;
    uint8_t held[BULK_PACKET_MAX];
};

// LPT1-LPT9; the load fills the records of the ports it gives printers.
extern usb_printer printers[XPS_PORTS];

// The printer class's requests (bRequest; the standard ones in frame/usb_requests.h). SOFT_RESET
// goes with TYPE_CLASS_OTHER, as the class's table gives it, the other two with TYPE_CLASS_INTERFACE.
constexpr uint8_t GET_DEVICE_ID = 0;
constexpr uint8_t GET_PORT_STATUS = 1;
constexpr uint8_t SOFT_RESET = 2;
// GET_PORT_STATUS's byte.
constexpr uint8_t PORT_PAPER_EMPTY = 0x20;
constexpr uint8_t PORT_SELECT = 0x10;
constexpr uint8_t PORT_NOT_ERROR = 0x08;

// A control transfer to the printer's device; the data stage of `length` bytes at `buffer`. A
// printer that does not answer at all is marked gone.
usb_answer printer_control(usb_printer& p, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                           seg_off buffer, uint16_t length);
// A bulk transfer on its OUT or IN endpoint, the toggle carried; a stall is cleared (CLEAR_FEATURE
// ENDPOINT_HALT, toggle 0) before the answer comes back.
usb_answer printer_bulk(usb_printer& p, bool in, seg_off buffer, uint16_t length, uint16_t time_out_ms);
// SOFT_RESET: the printer empties its buffers and both pipes start again at toggle 0.
void printer_soft_reset(usb_printer& p);

#endif
