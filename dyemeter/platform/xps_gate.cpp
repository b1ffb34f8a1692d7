// The printer services' gate: INT 17h with the registers the named calls built.
#include "dyemeter/xps.h"

#include "frame/platform/machine.h"

void xps_interrupt(xps_registers& r) {
    cpu_regs regs{};
    regs.ax = r.ax;
    regs.bx = r.bx;
    regs.cx = r.cx;
    regs.dx = r.dx;
    regs.ds = r.ds;
    machine_int<PRINTER_INT>(regs);
    r.ax = regs.ax;
    r.bx = regs.bx;
    r.cx = regs.cx;
    r.dx = regs.dx;
}
