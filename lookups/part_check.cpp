// The CRC-32 of a part of a lookup data file, bit by bit: no table to load with the program.
#include "lookups/part_check.h"

namespace {
constexpr uint32_t PART_CHECK_POLYNOMIAL = 0xEDB88320u;
}

uint32_t part_check(uint32_t check, const void* data, uint16_t length) {
    // The length counted down and the bit test on the low byte: the shortest code g++ finds here.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length--) {
        check ^= *bytes++;
        for (uint8_t bit = 8; bit != 0; --bit) {
            bool odd = static_cast<uint8_t>(check) & 1;
            check >>= 1;
            if (odd) check ^= PART_CHECK_POLYNOMIAL;
        }
    }
    return check;
}
