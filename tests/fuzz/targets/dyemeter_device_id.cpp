// The Device ID text and everything that reads it, on any bytes a printer may deliver.
//
// Input: a flag byte (bits 0-2 console kind, bit 3 report failures, bits 4-7 the port), a key for
// an Epson question, then the delivered bytes behind the two length bytes (embedded zeros, no
// ";", anything). First the readers run straight on the framed text with every byte behind
// its terminating zero guarded; then the same bytes go through the port probe.
#include <cstring>

#include "dyemeter/decoders.h"
#include "dyemeter/device_id.h"
#include "dyemeter/port_report.h"
#include "dyemeter/probe.h"
#include "frame/stream.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/dyemeter/fake_xps.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr uint16_t LENGTH_BYTES = 2;
constexpr size_t KEY_COUNT = 200;

// The bytes as probe_port leaves them after a read: zero fill, length bytes, the text.
void load_buffer(const std::string& text) {
    memset(device_id_buffer, 0, DEVICE_ID_SIZE);
    device_id_buffer[0] = static_cast<char>(text.size() >> 8);
    device_id_buffer[1] = static_cast<char>(text.size());
    memcpy(device_id_buffer + LENGTH_BYTES, text.data(), text.size());
}

void read_every_way(int16_t port_index) {
    is_printer_class();
    classify_command_set();
    write_printer_name();
    write_device_id_fields();
    // Each decoder is run only on a text that holds its field, as the probe promises it.
    const char* text = device_id_text();
    if (strstr(text, ";VSTATUS:")) decode_hp_vstatus(port_index);
    if (strstr(text, ";S:")) decode_hp_status_field(port_index);
    report_printer_error(port_index, "This Printer is not compatible with DYEMETER.");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t mode = in.byte();
    uint8_t key = in.byte();
    // A driver delivers at most what it is asked for: the length bytes and 1020 more.
    std::string text = in.bytes(DEVICE_ID_MAX_READ - LENGTH_BYTES);
    int16_t port_index = static_cast<int16_t>((mode >> 4) % 9);

    fuzz_start(mode & 7, fake_xps_reset);
    fuzz_give_keys(std::string(1, static_cast<char>(key)), KEY_COUNT);
    try {
        load_buffer(text);
        delimit_device_id();
        const char* framed = device_id_text();
        size_t length = strlen(framed);
        fuzz_require(framed[0] == ';', "the framed text does not begin with \";\"", fuzz_show(text));
        // Only a text with a zero byte of its own may end without one.
        if (text.find('\0') == std::string::npos)
            fuzz_require(framed[length - 1] == ';', "the framed text does not end with \";\"", fuzz_show(text));
        fuzz_guard_tail(device_id_buffer, DEVICE_ID_SIZE, framed + length + 1);
        std::string before(framed, length);
        read_every_way(port_index);
        fuzz_require(before == std::string(device_id_text()), "reading the Device ID changed it", fuzz_show(text));
        fuzz_lift_guards();

        fake_xps.ports[port_index].served = true;
        fake_xps.ports[port_index].device_id = text;
        probe_port(port_index, mode & 8 ? 1 : 0);
    } catch (const fake_exit& e) {
        fuzz_require(e.code == STALL_CODE, "reading a Device ID ended the run", fuzz_show(text));
    }
    stream_flush(1);
    fuzz_lift_guards();
    return 0;
}
