// Creating a file through DOS.
#include "tests/dosbox/standins/dos/create_file.h"

#include "frame/platform/machine.h"

namespace {
constexpr uint8_t DOS_INT = 0x21;
constexpr uint16_t DOS_CREATE = 0x3C00;   // AH=3Ch, CX=0 attributes, DS:DX the path: handle in AX
}  // namespace

int create_file(const char* path, uint16_t* handle) {
    cpu_regs r{};
    r.ax = DOS_CREATE;
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path));
    machine_int(DOS_INT, r);
    *handle = r.ax;
    return !carry_set(r);
}
