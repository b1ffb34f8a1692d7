// The USB host driver reached through INT 14h: installation check and the request-block call.
#include "pluglist/usb_driver.h"

#include "frame/far.h"
#include "frame/platform/machine.h"

usb_request usb_request_block;

int usb_driver_answers() {
    cpu_regs r{};
    r.ax = USB_DRIVER_CHECK;
    r.bx = USB_DRIVER_SIGNATURE_BX;
    r.cx = USB_DRIVER_SIGNATURE_CX;
    machine_int(USB_DRIVER_INT, r);
    // An installed driver swaps the signature words.
    return r.ax == 0 && r.bx == USB_DRIVER_SIGNATURE_CX && r.cx == USB_DRIVER_SIGNATURE_BX;
}

usb_result usb_driver_call() {
    cpu_regs r{};
    r.ax = USB_DRIVER_REQUEST;
    r.bx = USB_DRIVER_SIGNATURE_BX;
    r.cx = USB_DRIVER_SIGNATURE_CX;
    r.dx = data_far_pointer(&usb_request_block).off;  // DS 0: the own data segment
    machine_int(USB_DRIVER_INT, r);
    return {r.ax, r.bx, r.cx, r.dx};
}
