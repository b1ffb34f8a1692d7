// The printer drivers' two interrupts on the resident-program kit: INT 17h read into the front of
// printer_front/xps_front.h, and the LPTn devices on INT 21h. resident_dispatch (dispatch.cpp)
// sends each call to its front; a driver links these and defines the back-ends.
#ifndef PRINTER_FRONT_PLATFORM_PRINTER_FRONT_H
#define PRINTER_FRONT_PLATFORM_PRINTER_FRONT_H

#include "resident/resident.h"

// What each makes of the call in resident_regs.
resident_call printer_interrupt();
resident_call lpt_device_call();

#endif
