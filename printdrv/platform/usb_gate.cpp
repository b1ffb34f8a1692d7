// PRINTDRV's way to the host driver on DOS: the INT 14h call of usb_gate.S, its own memory as far
// addresses of its segment.
#include "printdrv/usb_gate.h"

#include "frame/platform/machine.h"
#include "frame/platform/sections.h"
#include "frame/usb_driver_interface.h"

extern "C" void printdrv_int14(const void* request_block, usb_answer* answer, uint16_t ax);

RESIDENT_CODE usb_answer usb_gate_call(const void* request_block) {
    usb_answer a;
    printdrv_int14(request_block, &a, USB_FUNCTION_CALL);
    return a;
}

RESIDENT_CODE bool usb_gate_driver_present() {
    usb_answer a;
    printdrv_int14(nullptr, &a, USB_INSTALL_CHECK);
    return a.ax == USB_OK && a.bx == USB_SIGNATURE_CX && a.cx == USB_SIGNATURE_BX;
}

RESIDENT_CODE uint16_t usb_gate_ticks() {
    constexpr seg_off BIOS_TICKS{0x006C, 0x0040};
    uint16_t ticks;
    far_copy_in(&ticks, BIOS_TICKS, sizeof ticks);
    return ticks;
}

RESIDENT_CODE seg_off usb_gate_far(const void* own) {
    return seg_off{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(own)), machine_own_segment()};
}

RESIDENT_CODE void usb_gate_copy_out(seg_off to, const void* from, uint16_t length) { far_copy_out(to, from, length); }
