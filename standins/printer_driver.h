// The resident printer driver stand-in's two interrupts: INT 17h and the LPTn devices on INT 21h.
#ifndef STANDINS_PRINTER_DRIVER_H
#define STANDINS_PRINTER_DRIVER_H

// The call in standin_regs: 1 when served, 0 to pass it on unchanged.
int printer_interrupt();
int lpt_device_call();

#endif
