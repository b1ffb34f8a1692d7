// INT 21h AH=42h, the one DOS service of the lookup programs that the frame does not hold.
#include "lookups/dos_file.h"

#include "frame/machine.h"

namespace {
constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_LSEEK = 0x42;
}  // namespace

int dos_lseek(uint16_t handle, uint32_t offset, uint8_t origin, uint32_t* position) {
    cpu_regs r{};
    r.ax = static_cast<uint16_t>(DOS_LSEEK << 8 | origin);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(offset >> 16);  // CX:DX the offset
    r.dx = static_cast<uint16_t>(offset);
    machine_int(DOS_INT, r);
    if (carry_set(r)) return 0;
    *position = static_cast<uint32_t>(r.dx) << 16 | r.ax;  // DX:AX the new position
    return 1;
}
