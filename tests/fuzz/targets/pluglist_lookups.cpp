// The lookups' own-directory and argument buffers with program paths of any length.
//
// Input: DOS version, a mode byte (bit 0 call-back address set, bits 1-2 which copies of the
// lookup programs exist, bit 3 the PATH copy fails, bit 4 the copy beside cannot be started), the
// call-back address, the vendor ID, six class codes, the reset error stage and code, then the
// program path bytes.
#include <cstdio>
#include <cstring>

#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"
#include "pluglist/lookups.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr size_t PATH_LIMIT = 300;
constexpr uint8_t FIRST_STAGE_WITHOUT_TEXT = 200;

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The argument a child must see, built with the formats that the lookups promise.
std::string expected_argument(const std::string& text, bool callback) {
    char address[16] = "";
    if (callback) snprintf(address, sizeof address, " %4X:%4X", callback_address.seg, callback_address.off);
    return text + address;
}

std::string hex_argument(const char* format, uint16_t value) {
    char text[32];
    snprintf(text, sizeof text, format, value);
    return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t version = in.byte();
    uint8_t mode = in.byte();
    uint16_t segment = in.word();
    uint16_t offset = in.word();
    uint16_t vendor = in.word();
    uint8_t codes[6];
    for (auto& c : codes) c = in.byte();
    uint8_t stage = in.byte();
    uint16_t error_code = in.word();

    fuzz_start(1, nullptr);
    fake.major_version = version;
    fake.program_path = in.piece(PATH_LIMIT);
    bool callback = (mode & 1) && segment != 0;
    if (mode & 1) callback_address = {offset, segment};

    // The copy beside the program, when the path names a directory that fits the buffer.
    std::string path = fake.program_path.substr(0, OWN_DIRECTORY_SIZE);
    path = path.substr(0, path.find('\0'));
    size_t cut = path.find_last_of("\\:");
    std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    uint8_t path_code = mode & 8 ? 1 : 0;
    for (const char* name : {NAMEBOOK_NAME, LEXIDESK_NAME}) {
        std::string beside = upper(directory + (directory.empty() || directory.back() == '\\' ? "" : "\\") + name);
        if (!(mode & 0x10)) fake.children[beside] = [](const std::string&) -> uint8_t { return 0; };
        if (mode & 2) fake.existing_files.insert(beside);
        if (!(mode & 4)) fake.children[name] = [path_code](const std::string&) { return path_code; };
    }

    std::vector<std::string> expected;
    lookup_pci_vendor(vendor);
    expected.push_back(expected_argument(hex_argument("PCI %04Xh", vendor), callback));
    lookup_usb_vendor(vendor);
    expected.push_back(expected_argument(hex_argument("USB %04Xh", vendor), callback));
    lookup_device_description(codes[0], codes[1], codes[2], codes[3], codes[4], codes[5]);
    char description[64];
    snprintf(description, sizeof description, "DeviceDescription %d %d %d %d %d %d", codes[0], codes[1], codes[2],
             codes[3], codes[4], codes[5]);
    expected.push_back(expected_argument(description, callback));
    show_reset_error(stage, error_code);
    if (stage < FIRST_STAGE_WITHOUT_TEXT)
        expected.push_back(
            expected_argument(hex_argument(stage & 1 ? "Int14ErrorCode %04Xh" : "TDStatusCode %04Xh", error_code), callback));

    fuzz_require(fake.execs.size() <= expected.size(), "more children than lookups");
    for (size_t i = 0; i < fake.execs.size(); ++i) {
        const fake_exec& exec = fake.execs[i];
        fuzz_require(exec.path.size() < OWN_DIRECTORY_SIZE, "a child path longer than the directory buffer",
                     fuzz_show(exec.path));
        fuzz_require(exec.argument == expected[i], "a lookup argument is not what the lookup promises",
                     fuzz_show(exec.argument) + "\n  expected " + fuzz_show(expected[i]));
    }
    // With a copy along the PATH and one beside that starts, every lookup runs one.
    if (!(mode & 0x14)) fuzz_require(fake.execs.size() == expected.size(), "a lookup did not run its program");
    // A lookup that ran no program leaves its program's name and "!!" in place of the text.
    stream_flush(STDOUT_HANDLE);
    std::string report = fake.out();
    for (const std::string& piece : fake.callback_pieces) report += piece;
    size_t marks = 0;
    for (size_t at = report.find("!!"); at != std::string::npos; at = report.find("!!", at + 2)) ++marks;
    fuzz_require(marks + fake.execs.size() >= expected.size(), "a lookup that ran no program left no mark",
                 fuzz_show(report));
    fuzz_lift_guards();
    return 0;
}
