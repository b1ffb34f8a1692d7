// The Epson ink quantity exchange on any answers a printer may send, through the port probe.
//
// Input: a flag byte (bits 0-2 console kind, bit 3 report failures, bits 4-7 the port), failing
// writes, the key for the reset question, the key that ends the countdown (0: none), then up to
// eight answers, one per read (0 to 600 bytes each; the read takes at most 511).
#include "dyemeter/decoders.h"
#include "dyemeter/probe.h"
#include "frame/stream.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/dyemeter/fake_xps.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr char EPSON_DEVICE_ID[] = "MFG:EPSON;CMD:ESCPL2,BDC,D4;MDL:Stylus C62;CLS:PRINTER;DES:EPSON Stylus C62;";
constexpr size_t ANSWER_LIMIT = 600;
constexpr int READS_PER_ROUND = 4;
constexpr int ROUNDS = 2;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t mode = in.byte();
    uint8_t failing_writes = in.byte();
    uint8_t answer_key = in.byte();
    uint8_t countdown_key = in.byte();
    int16_t port_index = static_cast<int16_t>((mode >> 4) % 9);

    fuzz_start(mode & 7, fake_xps_reset);
    fake.keys.push_back(answer_key);
    if (countdown_key) fake.keys.push_back(countdown_key);
    fake_xps_port& port = fake_xps.ports[port_index];
    port.served = true;
    port.device_id = EPSON_DEVICE_ID;
    port.failing_writes = failing_writes % 16;
    for (int i = 0; i < READS_PER_ROUND * ROUNDS && !in.empty(); ++i) port.replies.push_back(in.piece(ANSWER_LIMIT));

    int shown = 0;
    try {
        shown = probe_port(port_index, mode & 8 ? 1 : 0);
    } catch (const fake_exit& e) {
        fuzz_require(e.code == STALL_CODE, "the Epson exchange ended the run");
    }
    stream_flush(1);
    fuzz_require(shown == 0 || shown == 1, "probe_port gave neither 0 nor 1");
    fuzz_require(port.reads <= READS_PER_ROUND * ROUNDS, "more reads than two rounds of the four forms",
                 std::to_string(port.reads));
    fuzz_lift_guards();
    return 0;
}
