// PRINTDRV's way to the host driver on DOS: the INT 14h call of usb_gate.S, its own memory as far
// addresses of its segment.
#include "printdrv/usb_gate.h"

#include "frame/platform/machine.h"
#include "frame/platform/sections.h"

extern "C" void printdrv_int14(const void* request_block, usb_answer* answer);

RESIDENT_CODE usb_answer usb_gate_call(const void* request_block) {
    usb_answer a;
    printdrv_int14(request_block, &a);
    return a;
}

RESIDENT_CODE seg_off usb_gate_far(const void* own) {
    return seg_off{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(own)), machine_own_segment()};
}

RESIDENT_CODE void usb_gate_copy_out(seg_off to, const void* from, uint16_t length) { far_copy_out(to, from, length); }
