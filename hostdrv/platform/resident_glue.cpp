// The resident entry's link to the answers: the registers of an INT 14h call in and out, and
// the caller's memory.
#include "hostdrv/answers.h"
#include "hostdrv/platform/stay_resident.h"
#include "hostdrv/platform/uhci.h"
#include "hostdrv/transfer_answers.h"
#include "resident/resident.h"

RESIDENT_SIGNATURE const char resident_signature[RESIDENT_SIGNATURE_LENGTH] = {'H', 'O', 'S', 'T', 'D', 'R', 'V', '1'};

RESIDENT_SCRATCH resident_handover handover;

RESIDENT_BSS uint16_t transfer_stack_top;

namespace {

RESIDENT_CODE uint8_t serve() {
    driver_registers r{resident_regs.ax, resident_regs.bx, resident_regs.cx, resident_regs.dx, resident_regs.ds};
    if (!answer_driver_call(r)) return resident_call_passed_on;
    resident_regs.ax = r.ax;
    resident_regs.bx = r.bx;
    resident_regs.cx = r.cx;
    resident_regs.dx = r.dx;
    resident_regs.flags &= ~FLAG_CARRY;
    return resident_call_served;
}

}  // namespace

RESIDENT_CODE resident_call resident_dispatch(uint8_t) {
    return static_cast<resident_call>(hostdrv_call_on_stack(transfer_stack_top, serve));
}

RESIDENT_CODE void answers_copy_in(void* dest, seg_off from, uint16_t length) { far_copy_in(dest, from, length); }
RESIDENT_CODE void answers_copy_out(seg_off to, const void* src, uint16_t length) { far_copy_out(to, src, length); }

// The controller of a transfer, made from the table's record: one call at a time.
RESIDENT_BSS uhci_controller transfer_controller;
RESIDENT_BSS usb_host transfer_host;

RESIDENT_CODE usb_host* answers_transfer_host(uint8_t index) {
    const host_record& h = bus->hosts[index];
    if ((h.type_and_bus & USB_HOST_TYPE_MASK) != HOST_TYPE_UHCI) return nullptr;
    transfer_controller.io_base = h.io_base;
    transfer_host = usb_host{nullptr, &UHCI_TRANSFERS, &transfer_controller, index, h.root_ports, 0};
    return &transfer_host;
}
