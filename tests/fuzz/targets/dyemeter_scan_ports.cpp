// DYEMETER's port grammar on any text, both passes, with ports that may or may not answer.
//
// Input: a flag byte (bit 0 execution pass, bit 1 the text stands in the command tail buffer,
// bits 4-7 console kind), a byte whose bits say which of LPT1 to LPT8 are served, then the text
// (cut at its first zero).
#include <cstring>
#include <memory>

#include "dyemeter/run.h"
#include "frame/far_text.h"
#include "frame/scan.h"
#include "frame/stream.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/dyemeter/fake_xps.h"
#include "tests/unit/fakes/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t mode = in.byte();
    uint8_t served = in.byte();
    bool in_tail = mode & 2;
    std::string text = in.piece(in_tail ? COMMAND_TAIL_SIZE : ENVIRONMENT_VALUE_LIMIT);
    text = text.substr(0, text.find('\0'));

    fuzz_start(mode >> 4, fake_xps_reset);
    for (int16_t port = 0; port < 8; ++port) fake_xps.ports[port].served = served >> port & 1;

    std::unique_ptr<char[]> copy;
    char* scanned = fuzz_place_text(text, in_tail, copy);

    int16_t count = -1;
    try {
        count = scan_ports(near_far_text(scanned), (mode & 1) ? 0 : 1);
    } catch (const fake_exit& e) {
        fuzz_require(e.code == STALL_CODE, "the port scanner ended the run", fuzz_show(text));
    }
    stream_flush(1);
    fuzz_require(count >= -1, "scan_ports gave a count below -1", fuzz_show(text));
    fuzz_require(memcmp(scanned, text.c_str(), text.size() + 1) == 0, "the scanned text was changed", fuzz_show(text));
    // Every port named is one of LPT1 to LPT9: the probes asked for nothing else.
    for (const auto& call : fake_xps.calls) {
        int port = call.find("test ") == 0 ? atoi(call.c_str() + 5) : 0;
        fuzz_require(port >= 0 && port <= 8, "a probe of a port beyond LPT1 to LPT9", call);
    }
    fuzz_lift_guards();
    return 0;
}
