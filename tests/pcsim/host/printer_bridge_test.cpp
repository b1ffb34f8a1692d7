// The printer driver's answers for a port bridged to a fake printer on a socket pair: AX=0000h when the
// whole count moved, the time-out answer AX=0009h with the short count otherwise, also once it is gone.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "pcsim/host/printer_bridge.h"

namespace {

using namespace pcsim::devices;
using namespace pcsim::host;

// Checks how printer_bridge turns the byte counts of a host_printer into driver answers. The
// bridged fixture makes a socket pair, gives one end to a host_printer inside the bridge and keeps
// the other as the printer, which a test reads, writes or unplugs. An answer is OK when the whole
// count asked for moved and a time-out when it fell short, with CX holding the count in both
// cases. The Device ID is the exception: a reply shorter than the length asked is still OK.
constexpr printer_timeouts SHORT{200, 200, 50};

struct bridged {
    int printer_end = -1;
    // Optional because the bridge can be built only in the constructor body, once socketpair has
    // supplied the descriptors.
    std::optional<printer_bridge> bridge;
    explicit bridged(std::optional<std::string> device_id) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        printer_end = fds[1];
        bridge.emplace(std::make_shared<host_printer>(fds[0], "fake", std::move(device_id), SHORT), XPS_STATUS_READY);
    }
    ~bridged() { unplug(); }
    // May be called more than once: the -1 makes the destructor's later call do nothing.
    void unplug() {
        if (printer_end >= 0) close(printer_end);
        printer_end = -1;
    }
};

TEST(PrinterBridge, DeviceIdIsCutToTheLengthAskedAndMissingOneIsATimeOut) {
    bridged b(std::string("MFG:EPSON;CMD:ESCPL2,BDC;"));
    const xps_transfer whole = b.bridge->device_id(1024);
    EXPECT_EQ(whole.ax, XPS_OK);
    // 25 characters of text plus the two length bytes.
    EXPECT_EQ(whole.cx, 27);
    EXPECT_EQ(whole.bytes[0], 0);
    EXPECT_EQ(whole.bytes[1], 27);
    const xps_transfer cut = b.bridge->device_id(10);
    EXPECT_EQ(cut.ax, XPS_OK);
    EXPECT_EQ(cut.cx, 10);
    // Ten bytes asked leave eight characters after the two length bytes.
    EXPECT_EQ(std::string(cut.bytes.begin() + 2, cut.bytes.end()), "MFG:EPSO");
    bridged none(std::nullopt);   // a socket answers no get-device-id ioctl
    const xps_transfer missing = none.bridge->device_id(1024);
    EXPECT_EQ(missing.ax, XPS_TIMEOUT);
    EXPECT_EQ(missing.cx, 0);
    EXPECT_TRUE(missing.bytes.empty());
}

TEST(PrinterBridge, TransfersAnswerByTheCountThatMoved) {
    bridged b(std::string("MFG:X;"));
    const uint8_t request[] = {'I', 'Q', 1, 0, 1};
    const xps_transfer w = b.bridge->write(request, sizeof request);
    EXPECT_EQ(w.ax, XPS_OK);
    EXPECT_EQ(w.cx, 5);
    uint8_t got[5] = {};
    EXPECT_EQ(::read(b.printer_end, got, sizeof got), 5);
    ::write(b.printer_end, "IQ:3C;\f", 7);
    const xps_transfer exact = b.bridge->read(3);
    EXPECT_EQ(exact.ax, XPS_OK) << "three bytes asked, three came";
    EXPECT_EQ(exact.cx, 3);
    // Seven bytes were sent and three taken, so four remain; they are delivered along with the
    // time-out answer.
    const xps_transfer rest = b.bridge->read(511);
    EXPECT_EQ(rest.ax, XPS_TIMEOUT) << "the printer went quiet before 511 bytes";
    EXPECT_EQ(rest.cx, 4);
    EXPECT_EQ(std::string(rest.bytes.begin(), rest.bytes.end()), "3C;\f");
    const xps_transfer silent = b.bridge->read(511);
    EXPECT_EQ(silent.ax, XPS_TIMEOUT);
    EXPECT_EQ(silent.cx, 0);
    EXPECT_EQ(silent.note, "no answer within 200 ms");
    // Time-outs alone leave the status ready.
    EXPECT_EQ(b.bridge->status(), XPS_STATUS_READY);
}

TEST(PrinterBridge, APrinterUnpluggedMidRunGivesTimeOutAnswersAndAnEmptyPortStatus) {
    bridged b(std::string("MFG:X;"));
    b.unplug();
    const uint8_t data[64] = {};
    const xps_transfer w = b.bridge->write(data, sizeof data);
    EXPECT_EQ(w.ax, XPS_TIMEOUT);
    EXPECT_EQ(w.cx, 0);
    EXPECT_EQ(w.note.rfind("the device went away: ", 0), 0u) << w.note;
    const xps_transfer r = b.bridge->read(16);
    EXPECT_EQ(r.ax, XPS_TIMEOUT);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(b.bridge->device_id(1024).ax, XPS_TIMEOUT);
    // Checked after the transfers have already found the connection closed; the port then reports
    // empty instead of the ready status given at construction.
    EXPECT_EQ(b.bridge->status(), XPS_STATUS_EMPTY_PORT);
}

}  // namespace
