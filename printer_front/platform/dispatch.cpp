// The printer drivers' resident dispatch: INT 17h to the extended printer services' front, its
// registers in and out of resident_regs; INT 21h to the LPTn devices.
#include "printer_front/platform/printer_front.h"
#include "printer_front/xps_front.h"
#include "resident/resident.h"

RESIDENT_CODE resident_call printer_interrupt() {
    xps_registers r{resident_regs.ax, resident_regs.bx, resident_regs.cx, resident_regs.dx, resident_regs.ds};
    if (!xps_answer_call(r)) return resident_call_passed_on;
    resident_regs.ax = r.ax;
    resident_regs.bx = r.bx;
    resident_regs.cx = r.cx;
    resident_regs.dx = r.dx;
    return resident_call_served;
}

RESIDENT_CODE resident_call resident_dispatch(uint8_t vector) {
    return vector == PRINTER_INT ? printer_interrupt() : lpt_device_call();
}
