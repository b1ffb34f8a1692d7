// pcsim's machine-file reader on whole JSON texts.
//
// Input: the text of a machine file, as it stands. It is read as the file m.json in the sandbox
// folder (pcsim_sandbox.h), which is also PROGRAM's folder, so relative and @PROGRAM_DIR@/
// sources name the sandbox's entries.
// Promise: every text is accepted, or refused with a machine_file_error whose message is one line
// of at most MESSAGE_LIMIT bytes beginning with the file's name. Any other exception, a crash or
// a hang is a fault.
#include <string>

#include "pcsim/machine_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/pcsim_sandbox.h"

namespace {
// The longest fixed texts of a message (the list of a device's fields) and short quoted pieces fit.
constexpr size_t MESSAGE_LIMIT = 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = pcsim_sandbox_reset();
    const std::string file = folder + "/m.json";
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        pcsim::parse_machine_file(text, file, folder);
    } catch (const pcsim::machine_file_error& e) {
        const std::string message = e.what();
        fuzz_require(message.rfind(file + ": ", 0) == 0, "the refusal does not begin with the file's name",
                     fuzz_show(message.substr(0, MESSAGE_LIMIT)));
        fuzz_require(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos,
                     "the refusal is more than one line", fuzz_show(message.substr(0, MESSAGE_LIMIT)));
        fuzz_require(message.size() <= MESSAGE_LIMIT, "the refusal is longer than 1024 bytes",
                     std::to_string(message.size()) + " bytes: " + fuzz_show(message.substr(0, MESSAGE_LIMIT)));
    }
    return 0;
}
