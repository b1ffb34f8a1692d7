// The resident printer driver stand-in's two interrupts: INT 17h and the LPTn devices on INT 21h.
#ifndef STANDINS_PRINTER_DRIVER_H
#define STANDINS_PRINTER_DRIVER_H

#include "resident/resident.h"

// What each makes of the call in resident_regs.
resident_call printer_interrupt();
resident_call lpt_device_call();

#endif
