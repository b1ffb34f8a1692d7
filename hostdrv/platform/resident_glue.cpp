// The resident entry's link to the answers: the registers of an INT 14h call in and out, and
// the caller's memory.
#include "hostdrv/answers.h"
#include "hostdrv/platform/stay_resident.h"
#include "standins/resident.h"

__attribute__((section(".standin_signature"))) const char standin_signature[SIGNATURE_LENGTH] = {
    'H', 'O', 'S', 'T', 'D', 'R', 'V', '1'};

resident_handover handover;

extern "C" int standin_dispatch(uint8_t) {
    driver_registers r{standin_regs.ax, standin_regs.bx, standin_regs.cx, standin_regs.dx, standin_regs.ds};
    if (!answer_driver_call(r)) return 0;
    standin_regs.ax = r.ax;
    standin_regs.bx = r.bx;
    standin_regs.cx = r.cx;
    standin_regs.dx = r.dx;
    standin_regs.flags &= ~FLAG_CARRY;
    return 1;
}

void answers_copy_in(void* dest, seg_off from, uint16_t length) { far_copy_in(dest, from, length); }
void answers_copy_out(seg_off to, const void* src, uint16_t length) { far_copy_out(to, src, length); }
