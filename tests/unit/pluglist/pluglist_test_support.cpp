// Shared set-up of the PLUGLIST unit tests.
#include "tests/unit/pluglist/pluglist_test_support.h"

#include <cstring>
#include <sstream>

#include "frame/dos.h"
#include "frame/output.h"
#include "frame/startup_checks.h"
#include "frame/stream.h"
#include "pluglist/options.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/fake_usb_driver.h"

namespace {
// Provides the machine on which the PLUGLIST tests run and the helpers that read its results.
// SetUp resets the fakes and the program's globals, then registers namebook and lexidesk as the
// lookup programs. These write straight into fake.written, past the program's own output buffer,
// and fit keeps their texts at fixed widths. report flushes that buffer before it reads, so tests
// see buffered and child text together.
std::string fit(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

uint8_t namebook(const std::string& argument) {
    fake.written[STDOUT_HANDLE] += fit("Name " + argument, 40);
    return 0;
}

uint8_t lexidesk(const std::string& argument) {
    std::istringstream in(argument);
    std::string kind, word, text;
    in >> kind;
    if (kind == "DeviceDescription") {
        // The codes are joined before the cut: "3 0 255 10 100 7" becomes "3,0,255,10,100,7", of
        // which 14 columns keep "3,0,255,10,100".
        for (int i = 0; i < 6 && in >> word; ++i) text += (i ? "," : "") + word;
    } else {
        in >> word;
        // "Int14ErrorCode 0BADh" gives "Int14 0BADh", which fit pads to 14.
        text = kind.substr(0, 5) + " " + word;
    }
    fake.written[STDOUT_HANDLE] += fit(text, 14);
    return 0;
}
}  // namespace

std::string cp437(const std::string& utf8) {
    static const std::pair<const char*, char> map[] = {
        {"═", '\xCD'}, {"─", '\xC4'}, {"►", '\x10'}, {"♦", '\x04'}, {"↓", '\x19'}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool done = false;
        for (const auto& [from, to] : map) {
            size_t n = std::strlen(from);
            if (utf8.compare(i, n, from) == 0) {
                out += to;
                i += n;
                done = true;
                break;
            }
        }
        // Bytes that start none of the mapped characters are copied unchanged.
        if (!done) out += utf8[i++];
    }
    return out;
}

std::string report() {
    stream_flush(STDOUT_HANDLE);
    std::string out = fake.out(), plain;
    // A CR is dropped only directly before an LF; a lone one stays visible to the test.
    for (size_t i = 0; i < out.size(); ++i)
        if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) plain += out[i];
    return plain;
}

std::vector<std::string> lookup_arguments() {
    std::vector<std::string> out;
    for (const auto& e : fake.execs) out.push_back(e.argument);
    return out;
}

void pluglist_test::SetUp() {
    stream_flush(STDOUT_HANDLE);  // what an earlier test left in the buffer goes to the old fake
    fake_reset();
    fake_usb_reset();
    fake.device_info[STDOUT_HANDLE] = 0;  // a file: no paging
    // The explicit length keeps the NUL as part of the name.
    fake.parent_name = std::string("COMMAND\0", 8);
    fake.program_path = "C:\\PLUGLIST.EXE";
    fake.existing_files = {"C:\\NAMEBOOK.COM", "C:\\LEXIDESK.COM"};
    // Each program is known by its full path and by its bare name, so a run along the PATH works
    // as well.
    for (const char* key : {"C:\\NAMEBOOK.COM", "NAMEBOOK.COM"}) fake.children[key] = namebook;
    for (const char* key : {"C:\\LEXIDESK.COM", "LEXIDESK.COM"}) fake.children[key] = lexidesk;
    callback_address = {0, 0};
    flags = {};
    error_position = {};
    started_from_shell = 1;
    detect_console();
}
