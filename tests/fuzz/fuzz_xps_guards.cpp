// Guards behind what the scripted printer services deliver, put in front of them with --wrap.
//
// The Device ID buffer may be read up to the two zero bytes behind the delivered bytes; the
// reply buffer up to the one zero behind the received answer. Any access further on is a fault.
#include <cstdint>

#include "dyemeter/decoders.h"
#include "dyemeter/device_id.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/dyemeter/fake_xps.h"

namespace {
// The two length bytes ahead of the text, and the two zeros that must follow it.
constexpr uint16_t LENGTH_BYTES = 2;
constexpr uint16_t TRAILING_ZEROS = 2;
}  // namespace

// Mangled names: xps_get_device_id(short, char*, unsigned short), xps_read(short, char*, unsigned short).
extern "C" {
int __real__Z17xps_get_device_idsPct(int16_t port_index, char* buffer, uint16_t length);
uint16_t __real__Z8xps_readsPct(int16_t port_index, char* buffer, uint16_t length);

int __wrap__Z17xps_get_device_idsPct(int16_t port_index, char* buffer, uint16_t length) {
    int answered = __real__Z17xps_get_device_idsPct(port_index, buffer, length);
    fuzz_require(buffer == device_id_buffer && length <= DEVICE_ID_MAX_READ,
                 "the Device ID is read into something else than its buffer, or too much of it");
    size_t delivered = LENGTH_BYTES + fake_xps.ports.at(port_index).device_id.size();
    if (delivered > length) delivered = length;
    fuzz_guard_tail(device_id_buffer, DEVICE_ID_SIZE, buffer + delivered + TRAILING_ZEROS);
    return answered;
}

uint16_t __wrap__Z8xps_readsPct(int16_t port_index, char* buffer, uint16_t length) {
    uint16_t received = __real__Z8xps_readsPct(port_index, buffer, length);
    fuzz_require(buffer == epson_reply && length < EPSON_REPLY_SIZE,
                 "the answer is read into something else than the reply buffer, or too much of it");
    fuzz_guard_tail(epson_reply, EPSON_REPLY_SIZE, buffer + received + 1);
    return received;
}
}
