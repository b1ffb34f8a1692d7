// The USB host driver's installation check through INT 14h.
#include "frame/usb_driver_interface.h"

#include "frame/platform/machine.h"

int16_t usb_driver_answers() {
    cpu_regs r{};
    r.ax = USB_INSTALL_CHECK;
    r.bx = USB_SIGNATURE_BX;
    r.cx = USB_SIGNATURE_CX;
    machine_int<USB_DRIVER_INT>(r);
    // An installed driver swaps the signature words.
    return r.ax == USB_OK && r.bx == USB_SIGNATURE_CX && r.cx == USB_SIGNATURE_BX;
}
