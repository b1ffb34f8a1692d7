// Zeroing of the programs' static buffers.
#include "frame/output.h"

void fill_zero(void* buffer, int16_t count) {
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (int16_t i = 0; i < count; ++i) bytes[i] = 0;
}
