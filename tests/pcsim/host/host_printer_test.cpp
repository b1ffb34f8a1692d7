// The host printer against a fake printer on the other end of a socket pair: bytes pass through,
// and a printer that is slow, silent, full or gone gives short counts within the time-outs, never a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "pcsim/host/host_printer.h"

namespace {

using namespace pcsim::host;
using namespace std::chrono_literals;

constexpr printer_timeouts SHORT{300, 300, 60};

struct socket_pair {
    int ours = -1, printers = -1;
    socket_pair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        ours = fds[0];
        printers = fds[1];
    }
    ~socket_pair() {
        if (printers >= 0) close(printers);
    }
    void close_printer() {
        close(printers);
        printers = -1;
    }
};

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string read_some(int fd, size_t n) {
    std::string got(n, '\0');
    size_t done = 0;
    while (done < n) {
        const ssize_t k = ::read(fd, got.data() + done, n - done);
        if (k <= 0) break;
        done += static_cast<size_t>(k);
    }
    got.resize(done);
    return got;
}

long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

TEST(HostPrinter, DeviceIdFromAFileGetsItsTwoLengthBytesHighByteFirst) {
    const std::string file = testing::TempDir() + "/device_id.txt";
    std::string text = "MFG:EPSON;CMD:ESCPL2,BDC;CLS:PRINTER;";
    text += std::string(300, 'x');   // a length above 255 shows the byte order
    std::ofstream(file, std::ios::binary) << text;
    socket_pair s;
    host_printer p(s.ours, "fake", read_device_id_file(file), SHORT);
    const auto id = p.device_id();
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), text.size() + 2);
    EXPECT_EQ((*id)[0], (text.size() + 2) >> 8);
    EXPECT_EQ((*id)[1], (text.size() + 2) & 0xFF);
    EXPECT_EQ(std::string(id->begin() + 2, id->end()), text);
}

TEST(HostPrinter, ADescriptorThatIsNoUsbPrinterHasNoDeviceIdAndIsNotGone) {
    socket_pair s;
    host_printer p(s.ours, "socket", std::nullopt, SHORT);
    EXPECT_FALSE(p.device_id().has_value());
    EXPECT_NE(p.problem().find("no Device ID: "), std::string::npos) << p.problem();
    EXPECT_FALSE(p.gone());
}

TEST(HostPrinter, WritesReachThePrinterAndAnAnswerInPiecesIsReadWhole) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:EPSON;"), SHORT);
    std::thread printer([&] {
        const std::string request = read_some(s.printers, 5);
        if (request != std::string("IQ\x01\x00\x01", 5)) return;
        std::this_thread::sleep_for(100ms);   // slower than the quiet time, within the first-byte time
        ::write(s.printers, "@BDC PS\r\n", 9);
        std::this_thread::sleep_for(20ms);    // a gap shorter than the quiet time
        ::write(s.printers, "IQ:3C32;\f", 9);
    });
    const std::vector<uint8_t> request = bytes(std::string("IQ\x01\x00\x01", 5));
    EXPECT_EQ(p.write(request.data(), request.size()), 5u);
    const std::vector<uint8_t> answer = p.read(512);
    printer.join();
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "@BDC PS\r\nIQ:3C32;\f");
    EXPECT_EQ(p.problem(), "");
}

TEST(HostPrinter, AReadStopsAtItsLengthWithTheRestLeftForTheNext) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    ::write(s.printers, "0123456789", 10);
    EXPECT_EQ(p.read(4), bytes("0123"));
    EXPECT_EQ(p.read(100), bytes("456789"));
}

TEST(HostPrinter, ASilentPrinterGivesAnEmptyReadAfterTheFirstByteTimeOut) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.read(512).empty());
    const long ms = elapsed_ms(start);
    EXPECT_GE(ms, 280);
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(p.problem(), "no answer within 300 ms");
    EXPECT_FALSE(p.gone());
}

TEST(HostPrinter, APrinterThatDripsBytesSlowerThanTheQuietTimeEndsTheReadAtTheAnswerTimeOut) {
    // One byte every 20 ms never leaves the 60 ms quiet time; without one deadline per call a read of
    // 512 bytes would take 10 seconds.
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    std::atomic<bool> stop{false};
    std::thread printer([&] {
        while (!stop && ::write(s.printers, "x", 1) == 1) std::this_thread::sleep_for(20ms);
    });
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint8_t> answer = p.read(512);
    const long ms = elapsed_ms(start);
    stop = true;
    printer.join();
    EXPECT_GE(ms, 280);
    EXPECT_LT(ms, 300 + 150) << "the read ends at its 300 ms time-out, give or take the scheduler";
    EXPECT_FALSE(answer.empty());
    EXPECT_LT(answer.size(), 512u);
    EXPECT_EQ(p.problem(), "the answer did not end within 300 ms");
    EXPECT_FALSE(p.gone());
}

TEST(HostPrinter, APrinterThatStopsTakingBytesGivesAShortWriteWithinTheTimeOut) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    const std::vector<uint8_t> big(8 << 20, 'x');   // more than any socket buffer
    const auto start = std::chrono::steady_clock::now();
    const size_t taken = p.write(big.data(), big.size());
    EXPECT_LT(taken, big.size());
    EXPECT_LT(elapsed_ms(start), 3000);
    EXPECT_NE(p.problem().find("bytes within 300 ms"), std::string::npos) << p.problem();
}

TEST(HostPrinter, APrinterThatGoesAwayMidAnswerGivesWhatCameAndThenNothingAtOnce) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    ::write(s.printers, "@BDC", 4);
    s.close_printer();
    EXPECT_EQ(p.read(512), bytes("@BDC"));
    EXPECT_TRUE(p.gone());
    EXPECT_EQ(p.problem(), "the device went away: it closed the connection");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.read(512).empty());
    const uint8_t byte = 'x';
    EXPECT_EQ(p.write(&byte, 1), 0u);
    EXPECT_FALSE(p.device_id().has_value());
    EXPECT_LT(elapsed_ms(start), 50);
    EXPECT_EQ(p.problem(), "the device went away: it closed the connection") << "every later call names why";
}

TEST(HostPrinter, AWriteToAPrinterThatWentAwayTakesNothing) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    s.close_printer();
    const std::vector<uint8_t> data(64, 'x');
    EXPECT_EQ(p.write(data.data(), data.size()), 0u);
    EXPECT_TRUE(p.gone());
}

TEST(HostPrinter, AReadTheDeviceRefusesIsCutShortWithoutCallingTheDeviceGone) {
    // A printer that cannot send anything back refuses reads; it still takes print data.
    host_printer p(::open("/dev/null", O_WRONLY | O_CLOEXEC), "/dev/null", std::string("MFG:X;"), SHORT);
    EXPECT_TRUE(p.read(16).empty());
    EXPECT_EQ(p.problem(), "the read failed: Bad file descriptor");
    EXPECT_FALSE(p.gone());
    const uint8_t byte = 'x';
    EXPECT_EQ(p.write(&byte, 1), 1u);
}

TEST(HostPrinter, OpeningNamesTheDeviceOrFileThatFails) {
    try {
        host_printer::open_device("/nonexistent/usb/lp0", SHORT);
        ADD_FAILURE();
    } catch (const host_error& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/usb/lp0: cannot be opened: No such file or directory");
    }
    try {
        host_printer::connect_socket("/nonexistent/printer.sock", "MFG:X;", SHORT);
        ADD_FAILURE();
    } catch (const host_error& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/printer.sock: cannot connect: No such file or directory");
    }
}

TEST(HostPrinter, ADeviceIdFileIsReadOnlyAsARegularFileNoLongerThanTheInterfaceCarries) {
    const std::string dir = testing::TempDir() + "/device_id_files_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string longest = dir + "/longest.txt", too_long = dir + "/too_long.txt", fifo = dir + "/fifo";
    std::ofstream(longest, std::ios::binary) << std::string(DEVICE_ID_TEXT_MAX, 'x');
    std::ofstream(too_long, std::ios::binary) << std::string(DEVICE_ID_TEXT_MAX + 1, 'x');
    ASSERT_EQ(symlink(too_long.c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);   // nobody writes it: opening it for reading would wait for ever
    EXPECT_EQ(read_device_id_file(longest).size(), 65533u);
    const struct {
        std::string path;
        std::string message;
    } refused[] = {
        {"/nonexistent/id.txt", "/nonexistent/id.txt: the Device ID file cannot be read"},
        {too_long, too_long + ": a Device ID of more than 65533 bytes"},
        {dir + "/link", dir + "/link: a Device ID of more than 65533 bytes"},
        {fifo, fifo + ": the Device ID file is not a regular file"},
        {"/dev/zero", "/dev/zero: the Device ID file is not a regular file"},   // bytes without end
        {dir, dir + ": the Device ID file is not a regular file"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        try {
            read_device_id_file(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const host_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    for (const char* name : {"/longest.txt", "/too_long.txt", "/link", "/fifo"}) unlink((dir + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace
