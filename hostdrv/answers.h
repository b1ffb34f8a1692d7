// The INT 14h answers of the driver, over the registers of one call; the resident entry hands
// them in (hostdrv/platform/), the unit tests call them directly.
#ifndef HOSTDRV_ANSWERS_H
#define HOSTDRV_ANSWERS_H

#include <stdint.h>

#include "frame/far.h"

struct driver_registers {
    uint16_t ax, bx, cx, dx, ds;
};

// 1 when the call in `r` is this driver's (its answer is then in `r`), 0 to pass it on unchanged.
int answer_driver_call(driver_registers& r);

// The caller's memory (far_copy_in/out on DOS; the tests give host memory).
void answers_copy_in(void* dest, seg_off from, uint16_t length);
void answers_copy_out(seg_off to, const void* src, uint16_t length);

#endif
