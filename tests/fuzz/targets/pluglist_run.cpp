// A whole PLUGLIST run on a fake machine that the input describes from end to end.
//
// Input: console kind, parent block name choice, DOS version (bit 7: the copies beside PLUGLIST
// cannot be started), child return codes, lookup files present, then the command tail area (127
// bytes at most, CR or none), the environment value (or none, of any length an environment
// holds), the program path, the keys, and the driver's answers.
#include "frame/dos.h"
#include "frame/scan.h"
#include "frame/stream.h"
#include "frame/startup_checks.h"
#include "pluglist/lookups.h"
#include "pluglist/options.h"
#include "pluglist/run.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_usb_driver.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
// Shell names, a calling program's name, a lower-case shell and an empty and a full field.
const char* const PARENT_NAMES[] = {"COMMAND", "4DOS", "command", "", "RUNNER", "PLUGLIST", "NDOSX", "ABCDEFGH"};
constexpr size_t PATH_LIMIT = 160;
constexpr size_t KEY_LIMIT = 16;
constexpr size_t KEY_COUNT = 400;

std::string directory_of(const std::string& path) {
    size_t at = path.find_last_of("\\:");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t console_kind = in.byte();
    uint8_t parent = in.byte();
    uint8_t version = in.byte();
    uint8_t child_codes = in.byte();
    uint8_t files = in.byte();

    fuzz_start(console_kind, fuzz_usb_reset);
    flags = run_flags();
    fake.parent_name = std::string(PARENT_NAMES[parent % 8]);
    fake.major_version = static_cast<uint8_t>(version % 8);
    fake.command_tail_area = in.piece(COMMAND_TAIL_SIZE);
    if (files & 0x80) fake.env["PLUGLIST"] = in.piece(ENVIRONMENT_VALUE_LIMIT);
    fake.program_path = in.piece(PATH_LIMIT);
    fuzz_give_keys(in.piece(KEY_LIMIT), KEY_COUNT);
    fuzz_usb.installed = !(files & 0x40);
    fuzz_usb.answers = in.rest();

    for (const char* name : {NAMEBOOK_NAME, LEXIDESK_NAME}) {
        uint8_t code = child_codes & 1 ? 0 : child_codes;
        child_codes = static_cast<uint8_t>(child_codes >> 1 | child_codes << 7);
        fake.children[name] = [code](const std::string&) { return code; };
        std::string beside = upper(directory_of(fake.program_path)) + name;
        if (!(version & 0x80)) fake.children[beside] = [code](const std::string&) { return code; };
        if (files & 1) fake.existing_files.insert(beside);
        files = static_cast<uint8_t>(files >> 1);
    }

    uint8_t code;
    try {
        code = run_pluglist();
    } catch (const fake_exit& e) {
        code = e.code;
    }
    fuzz_require(code <= 3 || code == STALL_CODE, "PLUGLIST ended with a code it does not list",
                 std::to_string(code) + " tail " + fuzz_show(fake.command_tail_area));
    for (const auto& exec : fake.execs)
        fuzz_require(exec.argument.size() < LOOKUP_ARGUMENT_SIZE, "a lookup argument longer than its buffer",
                     fuzz_show(exec.argument));
    if (files & 0x80) {
        stream_flush(STDOUT_HANDLE);
        std::string report = fake.out();
        for (const std::string& piece : fake.callback_pieces) report += piece;
        fuzz_require_whole_echo(report, "Environment: PLUGLIST=", fake.env["PLUGLIST"]);
        fuzz_require_whole_echo(fake.err(), "\r\nPLUGLIST=", fake.env["PLUGLIST"]);
    }
    fuzz_lift_guards();
    return 0;
}
