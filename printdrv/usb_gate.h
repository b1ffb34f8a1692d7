// PRINTDRV's one way to the USB host driver: INT 14h AX=5001h with a 64-byte request block of
// frame/usb_driver_interface.h or frame/usb_transfer_interface.h (platform/usb_gate.S; the unit
// tests give a scripted bus), and the driver's own memory as the far address of a data stage.
#ifndef PRINTDRV_USB_GATE_H
#define PRINTDRV_USB_GATE_H

#include <stdint.h>

#include "frame/far.h"

// The registers the host driver answers with; for a transfer CX is the bytes moved and DL the
// endpoint's next data toggle.
struct usb_answer {
    uint16_t ax, bx, cx, dx;
};

usb_answer usb_gate_call(const void* request_block);
// Whether a USB host driver answers INT 14h's installation check (AX=5000h) with the swapped
// signature words: a host driver removed under PRINTDRV leaves the vector to another handler.
bool usb_gate_driver_present();

// The BIOS's tick count (0040h:006Ch, 18.2 a second), low word: the clock of a read's one deadline.
uint16_t usb_gate_ticks();
constexpr uint16_t MS_PER_TICK = 55;

// `own`, an object of PRINTDRV's, as the far address a data stage or the caller's copy uses.
seg_off usb_gate_far(const void* own);
// Copies `length` of PRINTDRV's own bytes to the caller's memory at `to`.
void usb_gate_copy_out(seg_off to, const void* from, uint16_t length);

#endif
