// usbprinter: serves the printer on one port of a machine file as a USB printer over usbredir, on a
// Unix socket that QEMU's usb-redir device connects to; ends when the peer closes the connection.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/printer_config.h"
#include "pcsim/host_file.h"
#include "pcsim/usbredir/printer_function.h"
#include "pcsim/usbredir/peer_socket.h"

namespace {

using namespace pcsim;

constexpr int EXIT_USAGE = 2;
constexpr int DEFAULT_WAIT_SECONDS = 60;
constexpr int WAIT_SECONDS_MAX = 3600;
constexpr uint16_t DEFAULT_PRODUCT_ID = 0x0001;
constexpr uint16_t DEFAULT_VENDOR_ID = 0x0000;

const char USAGE[] =
    "usage: usbprinter --machine FILE --socket PATH [--port LPTn] [--log FILE] [--protocol 1|2]\n"
    "                  [--vendor-id HEX] [--product-id HEX] [--wait SECONDS]\n"
    "Serves the printer attached to port LPTn (default LPT1) of the machine file's printer_driver\n"
    "section as a USB printer over usbredir on the Unix socket PATH, for QEMU's\n"
    "  -chardev socket,id=ID,path=PATH -device usb-redir,chardev=ID\n"
    "--protocol: 2 bidirectional (default, a bulk IN pipe) or 1 unidirectional.\n"
    "--vendor-id: default the maker's ID when the Device ID's MFG names HP or Epson, else 0000.\n"
    "--product-id: default 0001. --wait: how long to wait for the peer (default 60 s).\n"
    "Logs every packet received to FILE (default standard error); ends when the peer closes.\n";

struct options {
    std::string machine, socket_path, log_path;
    // Counted from 0, so LPT1 is 0 and LPT9 is 8; messages add the 1 back.
    int port = 0;
    uint8_t protocol = usbredir::PRINTER_PROTOCOL_BIDIRECTIONAL;
    // -1 means the option was not given. Accepted values start at 0, so an explicit 0000 still
    // counts as given.
    int vendor_id = -1;
    uint16_t product_id = DEFAULT_PRODUCT_ID;
    int wait_seconds = DEFAULT_WAIT_SECONDS;
};

// Never returns, so the callers need no path for a bad value after the call.
[[noreturn]] void usage_error(const std::string& problem) {
    std::fprintf(stderr, "usbprinter: %s\n%s", problem.c_str(), USAGE);
    std::exit(EXIT_USAGE);
}

// Accepts the text only if strtol consumes all of it and the value lies from 0 to max. In base 16,
// "1F" gives 31, while "1G" stops at the G and ends the program with the usage text. The callers'
// narrowing casts rely on max: 0xFFFF is the largest value that fits their 16-bit IDs.
long number(const std::string& text, int base, long max, const char* option) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, base);
    // Empty text needs its own test: strtol returns 0 for it and leaves end at the terminator,
    // which would pass as a valid 0.
    if (text.empty() || *end != '\0' || errno != 0 || v < 0 || v > max) {
        usage_error(std::string(option) + ": \"" + text + "\" is no number from 0 to " + std::to_string(max));
    }
    return v;
}

options parse(int argc, char** argv) {
    options o;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        // Every option but --help takes a value, so one check serves them all. An unknown option
        // in last place gets this message too.
        if (k + 1 >= argc) usage_error(a + ": a value must follow");
        const std::string v = argv[++k];
        if (a == "--machine") o.machine = v;
        else if (a == "--socket") o.socket_path = v;
        else if (a == "--log") o.log_path = v;
        else if (a == "--port") {
            // The length is tested first, so v[3] is a real character when it is compared. "LPT3"
            // is stored as 2.
            if (v.size() != 4 || v.compare(0, 3, "LPT") != 0 || v[3] < '1' || v[3] > '9') usage_error("--port: LPT1 to LPT9");
            o.port = v[3] - '1';
        } else if (a == "--protocol") {
            if (v != "1" && v != "2") usage_error("--protocol: 1 or 2");
            o.protocol = static_cast<uint8_t>(v[0] - '0');
        } else if (a == "--vendor-id") o.vendor_id = static_cast<int>(number(v, 16, 0xFFFF, "--vendor-id"));
        else if (a == "--product-id") o.product_id = static_cast<uint16_t>(number(v, 16, 0xFFFF, "--product-id"));
        else if (a == "--wait") o.wait_seconds = static_cast<int>(number(v, 10, WAIT_SECONDS_MAX, "--wait"));
        else usage_error("unknown option " + a);
    }
    // Checked after the loop, since options may come in any order; a repeated option keeps its
    // last value.
    if (o.machine.empty()) usage_error("--machine is missing");
    if (o.socket_path.empty()) usage_error("--socket is missing");
    return o;
}

// Gives the printer on the chosen port, or throws a runtime_error whose text starts with the
// machine file's path.
devices::printer_slot read_printer(const options& o) {
    // Only a regular file is read: a FIFO would wait for a writer, a device could give bytes without end.
    const host_file_bytes file = read_regular_file(o.machine, SIZE_MAX);
    if (!file.problem.empty()) throw std::runtime_error(o.machine + ": cannot be read");
    // The final false turns parse exceptions off: bad JSON comes back as a discarded value, which
    // the next line tests.
    const nlohmann::json machine = nlohmann::json::parse(file.data.begin(), file.data.end(), nullptr, false);
    if (machine.is_discarded() || !machine.is_object()) throw std::runtime_error(o.machine + ": no JSON object");
    // Must come before the lookup below: operator[] on a non-const JSON object would insert a null
    // for a missing key.
    if (!machine.contains("printer_driver")) throw std::runtime_error(o.machine + ": no printer_driver section");
    try {
        devices::printer_driver_model model = devices::read_printer_driver(machine["printer_driver"]);
        // Moved out because the model ends with this block, while the slot goes on to the caller.
        devices::printer_slot slot = std::move(model.ports[static_cast<size_t>(o.port)].printer);
        // This passes the handler below, which takes only config_error, so its text arrives
        // unchanged.
        if (!slot) throw std::runtime_error(o.machine + ": LPT" + std::to_string(o.port + 1) + " has no printer attached");
        return slot;
    } catch (const devices::config_error& e) {
        throw std::runtime_error(o.machine + ": printer_driver." + e.field + ": " + e.problem + "; allowed: " + e.allowed);
    }
}

// The Device ID text without its two length bytes, bounded by what they say.
std::string device_id_text(devices::attached_printer& printer) {
    const devices::xps_transfer t = printer.device_id(0xFFFF);
    if (t.bytes.size() < 2) return "";
    // High byte first, and the count includes these two bytes: 00 0A means 10 bytes in all, so the
    // text is the 8 bytes from offset 2.
    size_t length = (static_cast<size_t>(t.bytes[0]) << 8) | t.bytes[1];
    // A count below 2 would put the end before the start, and one beyond the data would read past
    // it; in both cases all the bytes received are used instead.
    if (length < 2 || length > t.bytes.size()) length = t.bytes.size();
    return std::string(t.bytes.begin() + 2, t.bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

// Options are parsed before run_server is called, so a usage error exits before the log path is
// handed over.
int main(int argc, char** argv) {
    const options o = parse(argc, argv);
    return usbredir::run_server("usbprinter", o.log_path, [&](std::FILE* log) {
        // Declared before the function that is built on it, so it is destroyed after it and lasts
        // through the whole serving call.
        devices::printer_slot printer = read_printer(o);
        usbredir::printer_identity identity = usbredir::identity_from_device_id(
            device_id_text(*printer), DEFAULT_VENDOR_ID, o.product_id, o.protocol);
        // Applied after the identity is derived, so that a given ID wins over the one found from
        // the Device ID text.
        if (o.vendor_id >= 0) identity.vendor_id = static_cast<uint16_t>(o.vendor_id);
        usbredir::printer_function function(*printer, identity);
        return usbredir::serve_one_peer(o.socket_path, o.wait_seconds, function, "usbprinter", log);
    });
}
