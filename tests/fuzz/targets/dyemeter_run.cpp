// A whole DYEMETER run on a fake machine and printers that the input describes.
//
// Input: console kind, true DOS version choice, services present, then per port a flag byte
// (bit 0 served, bit 1 attached, bit 2 answers the Device ID, bit 3 a short count) and, for the
// first three ports, a Device ID and two answers; then the command tail area, the environment
// value (or none) and the keys.
#include "dyemeter/run.h"
#include "dyemeter/xps.h"
#include "frame/dos.h"
#include "frame/scan.h"
#include "frame/stream.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/dyemeter/fake_xps.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr uint16_t TRUE_VERSIONS[] = {0x0005, 0x3205, 0x0A07, 0x0000};
constexpr size_t DEVICE_ID_LIMIT = 1100;
constexpr size_t ANSWER_LIMIT = 600;
constexpr size_t KEY_LIMIT = 8;
constexpr size_t KEY_COUNT = 50;
constexpr int16_t PORTS_WITH_DATA = 3;
constexpr uint8_t NOT_ATTACHED_STATUS = 0x10;
constexpr uint16_t SHORT_COUNT = 10;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t console_kind = in.byte();
    uint8_t version = in.byte();
    uint8_t present = in.byte();
    fuzz_start(console_kind, fake_xps_reset);
    fake.true_version = TRUE_VERSIONS[version % 4];
    fake_xps.present = !(present & 1);
    for (int16_t p = 0; p < PORT_COUNT; ++p) {
        uint8_t f = in.byte();
        fake_xps_port& port = fake_xps.ports[p];
        port.served = f & 1;
        port.status = f & 2 ? 0x90 : NOT_ATTACHED_STATUS;
        port.device_id_answers = f & 4;
        if (f & 8) port.device_id_count = SHORT_COUNT;
        if (p < PORTS_WITH_DATA) {
            port.device_id = in.piece(DEVICE_ID_LIMIT);
            port.replies.push_back(in.piece(ANSWER_LIMIT));
            port.replies.push_back(in.piece(ANSWER_LIMIT));
        }
    }
    fake.command_tail_area = in.piece(COMMAND_TAIL_SIZE);
    if (present & 2) fake.env["DYEMETER"] = in.piece(ENVIRONMENT_VALUE_LIMIT);
    fuzz_give_keys(in.piece(KEY_LIMIT), KEY_COUNT);

    uint8_t code = STALL_CODE;
    try {
        run_dyemeter();
    } catch (const fake_exit& e) {
        code = e.code;
    }
    fuzz_require(code <= 4 || code == STALL_CODE, "DYEMETER ended with a code it does not list", std::to_string(code));
    if (present & 2) {
        stream_flush(STDOUT_HANDLE);
        fuzz_require_whole_echo(fake.out(), "Environment: DYEMETER=", fake.env["DYEMETER"]);
        fuzz_require_whole_echo(fake.err(), "\r\n  DYEMETER=", fake.env["DYEMETER"]);
    }
    fuzz_lift_guards();
    return 0;
}
