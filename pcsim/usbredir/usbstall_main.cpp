// usbstall: serves a USB device that stalls every request (or, with --silent, never answers one)
// over usbredir on a Unix socket, for a host driver's tests of a device that gives it nothing.
#include <cstdio>
#include <string>

#include "pcsim/usbredir/peer_socket.h"
#include "pcsim/usbredir/refusing_function.h"

namespace {

using namespace pcsim;

constexpr int EXIT_USAGE = 2;
constexpr int WAIT_SECONDS = 60;
constexpr uint16_t VENDOR_ID = 0x1234;
constexpr uint16_t PRODUCT_ID = 0x5678;

// Used as a printf format: its two %04X and its %d must match the arguments in usage() in number
// and order, and a literal percent sign would have to be doubled.
const char USAGE[] =
    "usage: usbstall --socket PATH [--silent] [--log FILE]\n"
    "Serves a full-speed device %04X:%04X that stalls every control request (--silent: answers\n"
    "none) over usbredir on the Unix socket PATH, for QEMU's usb-redir device. Waits %d s for the\n"
    "peer, logs every packet received to FILE (default standard error), ends when the peer closes.\n";

void usage(std::FILE* to) { std::fprintf(to, USAGE, VENDOR_ID, PRODUCT_ID, WAIT_SECONDS); }

}  // namespace

int main(int argc, char** argv) {
    std::string socket_path, log_path;
    usbredir::refusal how = usbredir::refusal::stall;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--help") {
            usage(stdout);
            return 0;
        }
        // --silent takes no value. The branch below serves both options that do: its conditional
        // picks the string to fill, and ++k steps over the value. If either option is the last
        // argument, it falls through to the error branch, whose message therefore names both
        // causes.
        if (a == "--silent") how = usbredir::refusal::silent;
        else if ((a == "--socket" || a == "--log") && k + 1 < argc) (a == "--socket" ? socket_path : log_path) = argv[++k];
        else {
            std::fprintf(stderr, "usbstall: %s: unknown, or its value is missing\n", a.c_str());
            usage(stderr);
            return EXIT_USAGE;
        }
    }
    // Only the socket path is required; an empty one counts as missing, and an empty log path is
    // passed on as it is.
    if (socket_path.empty()) {
        std::fprintf(stderr, "usbstall: --socket is missing\n");
        usage(stderr);
        return EXIT_USAGE;
    }
    return usbredir::run_server("usbstall", log_path, [&](std::FILE* log) {
        // Lives on the callback's stack until serve_one_peer returns, and that call's result
        // becomes the callback's own.
        usbredir::refusing_function device(how, VENDOR_ID, PRODUCT_ID);
        return usbredir::serve_one_peer(socket_path, WAIT_SECONDS, device, "usbstall", log);
    });
}
