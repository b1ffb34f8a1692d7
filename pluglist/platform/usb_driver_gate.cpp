// The USB host driver reached through INT 14h: installation check and the request-block call.
#include "pluglist/usb_driver.h"

#include "frame/far.h"
#include "frame/platform/machine.h"

usb_request_block driver_request;

int16_t usb_driver_answers() {
    cpu_regs r{};
    r.ax = USB_INSTALL_CHECK;
    r.bx = USB_SIGNATURE_BX;
    r.cx = USB_SIGNATURE_CX;
    machine_int<USB_DRIVER_INT>(r);
    // An installed driver swaps the signature words.
    return r.ax == USB_OK && r.bx == USB_SIGNATURE_CX && r.cx == USB_SIGNATURE_BX;
}

usb_registers usb_driver_call() {
    cpu_regs r{};
    r.ax = USB_FUNCTION_CALL;
    r.bx = USB_SIGNATURE_BX;
    r.cx = USB_SIGNATURE_CX;
    r.dx = data_far_pointer(&driver_request).off;  // DS 0: the own data segment
    machine_int<USB_DRIVER_INT>(r);
    return {r.ax, r.bx, r.cx, r.dx};
}
