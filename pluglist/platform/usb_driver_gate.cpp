// The USB host driver reached through INT 14h: the request-block call (the installation check is
// frame/platform/usb_driver_check.cpp).
#include "pluglist/usb_driver.h"

#include "frame/far.h"
#include "frame/platform/machine.h"

usb_request_block driver_request;

usb_registers usb_driver_call() {
    cpu_regs r{};
    r.ax = USB_FUNCTION_CALL;
    r.bx = USB_SIGNATURE_BX;
    r.cx = USB_SIGNATURE_CX;
    r.dx = data_far_pointer(&driver_request).off;  // DS 0: the own data segment
    machine_int<USB_DRIVER_INT>(r);
    return {r.ax, r.bx, r.cx, r.dx};
}
