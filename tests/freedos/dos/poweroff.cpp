// POWEROFF: ends the emulated PC through its debug exit port, so that a boot ends when its commands
// are done rather than at a timeout. Tail: the byte to write, decimal (0 unless given); QEMU's
// isa-debug-exit device ends QEMU with the exit status 2 x byte + 1. Returns only where there is no
// such device, with return code 1.
#include "frame/platform/machine.h"
#include "tests/fixtures/dos/print.h"
#include "tests/fixtures/dos/tail.h"

namespace {
constexpr uint16_t DEBUG_EXIT_PORT = 0xF4;
}  // namespace

int main() {
    static fixture_tail tail;
    read_tail(&tail);
    const char* cursor = tail.text;
    port_out8(DEBUG_EXIT_PORT, static_cast<uint8_t>(take_number(&cursor)));
    return 1;
}
