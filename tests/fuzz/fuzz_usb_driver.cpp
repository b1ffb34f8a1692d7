// The fuzz-scripted USB host driver in place of the INT 14h gate.
#include "tests/fuzz/fuzz_usb_driver.h"

#include <cstring>

#include "pluglist/usb_driver.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/fakes/fake_platform.h"

// Answers USB driver calls from scripted bytes: each call reads the request in the shared block
// and turns the next script bytes into register values. The read position lives in the global
// script and carries over between calls, so the same request can get different answers. The reset
// replaces the whole script and zeroes the request, so a new script must be filled in after it.
usb_request_block driver_request;
fuzz_usb_script fuzz_usb;

namespace {
constexpr uint16_t FAILED = 0xFFFF;

uint8_t next_byte() { return fuzz_usb.at < fuzz_usb.answers.size() ? static_cast<uint8_t>(fuzz_usb.answers[fuzz_usb.at++]) : 0; }

uint16_t next_word() {
    uint16_t low = next_byte();
    return static_cast<uint16_t>(low | next_byte() << 8);
}

void copy_table() {
    auto it = fake.far_pointers.find(driver_request.buffer_offset);
    fuzz_require(it != fake.far_pointers.end(), "function 229 names a buffer the program never handed out");
    auto* buffer = static_cast<uint8_t*>(const_cast<void*>(it->second));
    uint16_t length = driver_request.buffer_length;
    // A driver copies the whole length it is given, whatever its table holds.
    for (uint16_t i = 0; i < length; ++i)
        buffer[i] = i < fuzz_usb.table.size() ? static_cast<uint8_t>(fuzz_usb.table[i]) : 0;
}
}  // namespace

void fuzz_usb_reset() {
    fuzz_usb = fuzz_usb_script();
    memset(&driver_request, 0, sizeof driver_request);
}

int16_t usb_driver_answers() { return fuzz_usb.installed ? 1 : 0; }

usb_registers usb_driver_call() {
    ++fuzz_usb.calls;
    if (driver_request.function == USB_FN_NOTIFY_TABLE) copy_table();
    // Tested after the table copy, so a used-up script still fills the buffer.
    if (fuzz_usb.at >= fuzz_usb.answers.size()) return {FAILED, 0, 0, 0};
    uint8_t control = next_byte();
    usb_registers r;
    // Bytes 02 80 give AX 8002h; an odd control byte takes no second byte.
    r.ax = (control & 1) ? 0 : static_cast<uint16_t>(control | next_byte() << 8);
    r.bx = next_word();
    r.cx = next_word();
    r.dx = next_word();
    return r;
}
