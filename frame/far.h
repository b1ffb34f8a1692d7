// Far addresses, the far call-back gate and the data segment's own far address.
#ifndef FRAME_FAR_H
#define FRAME_FAR_H

#include <stdint.h>

// A real-mode far address. Offset first, as it lies in memory.
struct seg_off {
    uint16_t off;
    uint16_t seg;
};

// The far address of an object in the program's own data segment (tiny model: CS=DS=ES=SS).
seg_off data_far_pointer(const void* p);

// Far-calls `target` with DS = own data segment and DX = offset of `ds_dx_data`.
// The callee returns with RETF; every register the callee may change is saved around the call.
void far_call_with_dx(seg_off target, const void* ds_dx_data);

#endif
