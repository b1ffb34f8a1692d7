// The resident entry's link to the answers: the registers of an INT 14h call in and out, and
// the caller's memory.
#include "hostdrv/answers.h"
#include "hostdrv/platform/stay_resident.h"
#include "hostdrv/platform/uhci.h"
#include "hostdrv/transfer_answers.h"
#include "resident/resident.h"

// The digit counts the resident layout that /U reads (the table reached through `bus` since 2): a
// copy of another layout is not taken for this program's.
RESIDENT_SIGNATURE const char resident_signature[RESIDENT_SIGNATURE_LENGTH] = {'H', 'O', 'S', 'T', 'D', 'R', 'V', '2'};

extern "C" {
RESIDENT_BSS uint16_t transfer_stack_top;
}

// The call in resident_regs, on the transfers' stack (resident_dispatch, transfer_stack.S).
extern "C" RESIDENT_CODE uint8_t hostdrv_serve() {
    driver_registers r{resident_regs.ax, resident_regs.bx, resident_regs.cx, resident_regs.dx, resident_regs.ds};
    if (!answer_driver_call(r)) return resident_call_passed_on;
    resident_regs.ax = r.ax;
    resident_regs.bx = r.bx;
    resident_regs.cx = r.cx;
    resident_regs.dx = r.dx;
    resident_regs.flags &= ~FLAG_CARRY;
    return resident_call_served;
}

RESIDENT_CODE void answers_copy_in(void* dest, seg_off from, uint16_t length) { far_copy_in(dest, from, length); }
RESIDENT_CODE void answers_copy_out(seg_off to, const void* src, uint16_t length) { far_copy_out(to, src, length); }

// The controller of a transfer, made from the table's record: one call at a time. Only the
// transfer function and the controller count for a transfer (the index is not read).
RESIDENT_BSS uhci_controller transfer_controller;
RESIDENT_BSS usb_host transfer_host;

RESIDENT_CODE usb_host* answers_transfer_host(uint8_t index) {
    const host_record& h = bus->hosts[index];
    if ((h.type_and_bus & USB_HOST_TYPE_MASK) != HOST_TYPE_UHCI) return nullptr;
    transfer_controller.io_base = h.io_base;
    transfer_host.transfers = &UHCI_TRANSFERS;
    transfer_host.controller = &transfer_controller;
    return &transfer_host;
}
