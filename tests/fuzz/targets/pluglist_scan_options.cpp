// PLUGLIST's option grammar on any text: from a shell or not, both passes, with the error reports.
//
// Input: a flag byte (bit 0 started from a shell, bit 1 execution pass, bit 2 a call-back address
// already set, bit 3 the text stands in the command tail buffer instead of an exact-size copy),
// a key byte, the text (cut at its first zero), then the driver's answers for the reports of
// the execution pass.
#include <cstring>
#include <memory>

#include "frame/far_text.h"
#include "frame/output.h"
#include "frame/scan.h"
#include "frame/startup_checks.h"
#include "pluglist/options.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_usb_driver.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr uint16_t CALLBACK_SEGMENT = 0x2345;
constexpr uint16_t CALLBACK_OFFSET = 0x0100;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t mode = in.byte();
    uint8_t key = in.byte();
    bool in_tail = mode & 8;
    std::string text = in.piece(in_tail ? COMMAND_TAIL_SIZE : ENVIRONMENT_VALUE_LIMIT);
    text = text.substr(0, text.find('\0'));

    fuzz_start(mode >> 4, fuzz_usb_reset);
    fuzz_give_keys(std::string(1, static_cast<char>(key)), 64);
    fuzz_usb.answers = in.rest();
    started_from_shell = mode & 1;
    flags = run_flags();
    error_position = {};
    if (mode & 4) callback_address = {CALLBACK_OFFSET, CALLBACK_SEGMENT};

    std::unique_ptr<char[]> copy;
    char* scanned = fuzz_place_text(text, in_tail, copy);

    int16_t count = -1;
    far_text start = near_far_text(scanned);
    try {
        count = scan_options(start, (mode & 2) ? 0 : 1);
        if (count < 0) {
            fuzz_require(error_position.at.seg == start.at.seg && error_position - start <= text.size(),
                         "error position outside the scanned text", fuzz_show(text));
            if (in_tail)
                report_command_line_error(start);
            else
                report_environment_error(start);
        }
    } catch (const fake_exit& e) {
        fuzz_require(e.code == STALL_CODE, "the option scanner ended the run", fuzz_show(text));
    }
    fuzz_require(count >= -1, "scan_options gave a count below -1", fuzz_show(text));
    fuzz_require(memcmp(scanned, text.c_str(), text.size() + 1) == 0, "the scanned text was changed",
                 fuzz_show(text));
    // An address is taken only from a calling program, and only as the end of the text.
    if (started_from_shell && !(mode & 4))
        fuzz_require(callback_address.seg == 0 && callback_address.off == 0,
                     "a call-back address was taken from a shell's text", fuzz_show(text));
    fuzz_lift_guards();
    return 0;
}
