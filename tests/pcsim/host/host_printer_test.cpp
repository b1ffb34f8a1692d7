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
#include "tests/unit/row_name.h"

namespace {

using namespace pcsim::host;
using namespace std::chrono_literals;

// The tests play the printer on one end of a socket pair while host_printer works on the other, so
// each can decide when bytes come, stop or end. Results are judged three ways: the bytes or count
// returned, the text of problem(), and whether gone() is set, which separates a slow or refusing
// device from a lost one. These short time-outs keep the waiting tests quick; the last number is
// the quiet time that ends an answer once bytes have begun to come. The later tests turn to
// opening devices and reading Device ID files.
constexpr printer_timeouts SHORT{300, 300, 60};

// Two connected ends: the tests hand `ours` to a host_printer and keep `printers` for the fake.
// The destructor closes only the fake's end, and `ours` is left to the host_printer.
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
        // The -1 keeps the destructor from closing the same number again, which could by then
        // belong to another descriptor.
        printers = -1;
    }
};

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Collects up to n bytes, since a stream may deliver them in pieces. It blocks until they are
// there and returns fewer only at the end of the stream or on an error.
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

// Uses the steady clock, so a change of the system time can't upset the limits checked below.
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
    // The length counts its own two bytes. Here the text is 37 + 300 = 337 bytes, so the length is
    // 339, or 0153h: first 01h, then 53h.
    EXPECT_EQ((*id)[0], (text.size() + 2) >> 8);
    EXPECT_EQ((*id)[1], (text.size() + 2) & 0xFF);
    EXPECT_EQ(std::string(id->begin() + 2, id->end()), text);
}

TEST(HostPrinter, ADescriptorThatIsNoUsbPrinterHasNoDeviceIdAndIsNotGone) {
    socket_pair s;
    host_printer p(s.ours, "socket", std::nullopt, SHORT);
    // With no Device ID text given, the descriptor itself has to be asked, and a socket can't
    // answer that.
    EXPECT_FALSE(p.device_id().has_value());
    EXPECT_NE(p.problem().find("no Device ID: "), std::string::npos) << p.problem();
    EXPECT_FALSE(p.gone());
}

TEST(HostPrinter, WritesReachThePrinterAndAnAnswerInPiecesIsReadWhole) {
    // Wide margins: the gap must stay shorter than the quiet time even on a loaded machine.
    constexpr printer_timeouts PATIENT{5000, 3000, 250};
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:EPSON;"), PATIENT);
    std::thread printer([&] {
        // The whole request is awaited before anything is answered. If it is wrong the thread just
        // returns, so the read below runs into its time-out and the test fails instead of hanging.
        const std::string request = read_some(s.printers, 5);
        if (request != std::string("IQ\x01\x00\x01", 5)) return;
        std::this_thread::sleep_for(300ms);   // slower than the quiet time, within the answer time
        ::write(s.printers, "@BDC PS\r\n", 9);
        std::this_thread::sleep_for(20ms);    // a gap far shorter than the quiet time
        ::write(s.printers, "IQ:3C32;\f", 9);
    });
    // The length 5 is given because the request contains a zero byte, at which a plain C string
    // would end.
    const std::vector<uint8_t> request = bytes(std::string("IQ\x01\x00\x01", 5));
    EXPECT_EQ(p.write(request.data(), request.size()), 5u);
    const std::vector<uint8_t> answer = p.read(512);
    printer.join();
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "@BDC PS\r\nIQ:3C32;\f");
    // Fewer than 512 bytes came, yet silence after an answer is its normal end and no problem is
    // noted.
    EXPECT_EQ(p.problem(), "");
}

TEST(HostPrinter, AReadStopsAtItsLengthWithTheRestLeftForTheNext) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    ::write(s.printers, "0123456789", 10);
    // This read ends because its 4 bytes are full; the next one gets the other 6 and ends by the
    // quiet time.
    EXPECT_EQ(p.read(4), bytes("0123"));
    EXPECT_EQ(p.read(100), bytes("456789"));
}

TEST(HostPrinter, ASilentPrinterGivesAnEmptyReadAfterTheFirstByteTimeOut) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.read(512).empty());
    const long ms = elapsed_ms(start);
    // The lower bound sits a little under 300 ms to allow for timer rounding; the upper one is
    // loose for a busy machine.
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
    // Feeds the reader until told to stop or until a write fails. `stop` is atomic because both
    // threads use it.
    std::thread printer([&] {
        while (!stop && ::write(s.printers, "x", 1) == 1) std::this_thread::sleep_for(20ms);
    });
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint8_t> answer = p.read(512);
    const long ms = elapsed_ms(start);
    // This must come before the join, as the thread would otherwise go on writing and the join
    // could wait for ever.
    stop = true;
    printer.join();
    EXPECT_GE(ms, 280);
    EXPECT_LT(ms, 300 + 700) << "the read ends at its 300 ms time-out, give or take a loaded scheduler";
    EXPECT_FALSE(answer.empty());
    // At one byte per 20 ms, about 15 bytes fit into 300 ms, so the read can't have ended by being
    // full.
    EXPECT_LT(answer.size(), 512u);
    EXPECT_EQ(p.problem(), "the answer did not end within 300 ms");
    EXPECT_FALSE(p.gone());
}

TEST(HostPrinter, APrinterThatStopsTakingBytesGivesAShortWriteWithinTheTimeOut) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    const std::vector<uint8_t> big(8 << 20, 'x');   // more than any socket buffer
    const auto start = std::chrono::steady_clock::now();
    // Nobody reads the other end, so the write goes on only until the socket's buffers are full.
    const size_t taken = p.write(big.data(), big.size());
    EXPECT_LT(taken, big.size());
    EXPECT_LT(elapsed_ms(start), 3000);
    // How many bytes fit depends on the system, so only the fixed part of the message is looked
    // for.
    EXPECT_NE(p.problem().find("bytes within 300 ms"), std::string::npos) << p.problem();
}

TEST(HostPrinter, APrinterThatGoesAwayMidAnswerGivesWhatCameAndThenNothingAtOnce) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    ::write(s.printers, "@BDC", 4);
    s.close_printer();
    // Bytes sent before the close can still be read. The read hands them over and, on meeting the
    // end of the stream, marks the device as gone.
    EXPECT_EQ(p.read(512), bytes("@BDC"));
    EXPECT_TRUE(p.gone());
    EXPECT_EQ(p.problem(), "the device went away: it closed the connection");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.read(512).empty());
    const uint8_t byte = 'x';
    EXPECT_EQ(p.write(&byte, 1), 0u);
    // The text given at construction is held back too: once the device is gone it has no Device
    // ID.
    EXPECT_FALSE(p.device_id().has_value());
    // The limit covers all three calls together, so not even one of them may wait out a time-out.
    EXPECT_LT(elapsed_ms(start), 250) << "at once: well inside the 300 ms time-outs";
    EXPECT_EQ(p.problem(), "the device went away: it closed the connection") << "every later call names why";
}

TEST(HostPrinter, AWriteToAPrinterThatWentAwayTakesNothing) {
    socket_pair s;
    host_printer p(s.ours, "fake", std::string("MFG:X;"), SHORT);
    s.close_printer();
    const std::vector<uint8_t> data(64, 'x');
    // No read came first, so the write itself has to find the closed end. It must do so without
    // raising SIGPIPE, whose default action would end the test process.
    EXPECT_EQ(p.write(data.data(), data.size()), 0u);
    EXPECT_TRUE(p.gone());
}

TEST(HostPrinter, AReadTheDeviceRefusesIsCutShortWithoutCallingTheDeviceGone) {
    // A printer that cannot send anything back refuses reads; it still takes print data.
    host_printer p(::open("/dev/null", O_WRONLY | O_CLOEXEC), "/dev/null", std::string("MFG:X;"), SHORT);
    EXPECT_TRUE(p.read(16).empty());
    EXPECT_EQ(p.problem(), "the read failed: Bad file descriptor");
    EXPECT_FALSE(p.gone());
    // A refused read must not block printing, so a write after it still takes its byte.
    const uint8_t byte = 'x';
    EXPECT_EQ(p.write(&byte, 1), 1u);
}

TEST(HostPrinter, OpeningNamesTheDeviceOrFileThatFails) {
    try {
        host_printer::open_device("/nonexistent/usb/lp0", SHORT);
        // Reached only if nothing was thrown; without it, an open that wrongly succeeds would pass
        // the test.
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

// A folder of Device ID files: one of the longest length, one a byte longer, a link to it, and a FIFO
// that nobody writes (opening it for reading would wait for ever).
const std::string ID_DIR = testing::TempDir() + "/device_id_files_" + std::to_string(getpid());
// These build on ID_DIR and so must stay below it: globals of one file are initialised from top to
// bottom.
const std::string LONGEST = ID_DIR + "/longest.txt", TOO_LONG = ID_DIR + "/too_long.txt", LINK = ID_DIR + "/link",
                  FIFO = ID_DIR + "/fifo";

// Lays out the files before each test and removes them after it, so the paths exist only while a
// test runs.
class DeviceIdFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(ID_DIR.c_str(), 0700), 0);
        std::ofstream(LONGEST, std::ios::binary) << std::string(DEVICE_ID_TEXT_MAX, 'x');
        std::ofstream(TOO_LONG, std::ios::binary) << std::string(DEVICE_ID_TEXT_MAX + 1, 'x');
        ASSERT_EQ(symlink(TOO_LONG.c_str(), LINK.c_str()), 0);
        ASSERT_EQ(mkfifo(FIFO.c_str(), 0600), 0);
    }
    void TearDown() override {
        // Unlinking the link leaves its target alone. A file added in SetUp has to be listed here
        // too, as rmdir removes only an empty folder.
        for (const std::string& file : {LONGEST, TOO_LONG, LINK, FIFO}) unlink(file.c_str());
        rmdir(ID_DIR.c_str());
    }
};

TEST_F(DeviceIdFile, AsLongAsTheInterfaceCarriesIsRead) {
    // With its two length bytes this makes 65535, the most a 16-bit length can hold.
    EXPECT_EQ(read_device_id_file(LONGEST).size(), 65533u);
}

// One path that must be refused, with the complete message expected for it.
struct refused_file_case {
    const char* name;
    std::string path;
    std::string message;
};
void PrintTo(const refused_file_case& c, std::ostream* os) { *os << c.path; }

// Joins the file fixture with the parameter interface, so SetUp has made the files before each row
// is tried.
class DeviceIdFileRefused : public DeviceIdFile, public testing::WithParamInterface<refused_file_case> {};

// Only a regular file no longer than the interface carries is read.
TEST_P(DeviceIdFileRefused, NamesTheFileAndWhy) {
    try {
        read_device_id_file(GetParam().path);
        ADD_FAILURE() << "accepted";
    } catch (const host_error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// The link is followed to judge the size, but the message names the link as it was given. The FIFO
// and /dev/zero must be turned down for what they are: opening the one could block, and reading
// the other would never reach an end.
INSTANTIATE_TEST_SUITE_P(Table, DeviceIdFileRefused, testing::Values(
    refused_file_case{"missing", "/nonexistent/id.txt", "/nonexistent/id.txt: the Device ID file cannot be read"},
    refused_file_case{"a_byte_too_long", TOO_LONG, TOO_LONG + ": a Device ID of more than 65533 bytes"},
    refused_file_case{"link_to_one_too_long", LINK, LINK + ": a Device ID of more than 65533 bytes"},
    refused_file_case{"fifo", FIFO, FIFO + ": the Device ID file is not a regular file"},
    refused_file_case{"bytes_without_end", "/dev/zero", "/dev/zero: the Device ID file is not a regular file"},
    refused_file_case{"folder", ID_DIR, ID_DIR + ": the Device ID file is not a regular file"}), row_name());

}  // namespace
