// The machine file's printer kind "host": a device or a socket, opened while the file is read, and
// every wrong or missing member refused by its path.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "pcsim/devices/printer_config.h"
#include "tests/unit/row_name.h"

namespace {

using namespace pcsim::devices;

// The helper wraps one JSON value as the printer attached to LPT1 and reads it the way a machine
// file's driver section is read. Opening happens during that read, so a bad device, socket or
// Device ID file shows up as a config_error, not later at the first print call. The table feeds it
// wrong values and compares the error text; the last test feeds it a working device and uses the
// resulting port.
printer_driver_model read_lpt1(const std::string& attached) {
    return read_printer_driver(nlohmann::json::parse(R"({"ports": {"LPT1": {"attached": )" + attached + "}}}"));
}

// A Device ID file and one longer than the interface carries, of this test process alone.
const std::string ID_FILE = testing::TempDir() + "/kind_id_" + std::to_string(getpid()) + ".txt";
const std::string TOO_LONG = testing::TempDir() + "/kind_id_too_long_" + std::to_string(getpid()) + ".txt";

// One wrong value: the JSON for the attached printer and the start of the error it must give,
// which opens with the path of the field at fault.
struct wrong_host_case {
    const char* name;
    std::string attached;
    std::string message;
};
// GoogleTest picks this up by argument type and shows the JSON when a case fails, rather than the
// bytes of the struct.
void PrintTo(const wrong_host_case& c, std::ostream* os) { *os << c.attached; }

// Both files are written afresh before each case and removed after it, so no case depends on
// another having run.
class HostPrinterKindWrong : public testing::TestWithParam<wrong_host_case> {
protected:
    void SetUp() override {
        std::ofstream(ID_FILE) << "MFG:HP;";
        // One byte above the 65533 that the messages in the table name as the limit.
        std::ofstream(TOO_LONG) << std::string(65534, 'x');
    }
    void TearDown() override {
        unlink(ID_FILE.c_str());
        unlink(TOO_LONG.c_str());
    }
};

TEST_P(HostPrinterKindWrong, IsRefusedByItsField) {
    try {
        read_lpt1(GetParam().attached);
        ADD_FAILURE() << "accepted";
    } catch (const config_error& e) {
        // Only the start is compared, as long as the expected text, so a row may leave out the
        // advice that follows. The full message is printed on a mismatch.
        EXPECT_EQ(std::string(e.what()).substr(0, GetParam().message.size()), GetParam().message) << e.what();
    }
}

// Each row breaks one thing and keeps the rest good enough to reach it. Rows about the device use
// /dev/null, which opens. Rows about the Device ID file name a socket that does not exist and
// still expect the file's error, so the file must be checked before the socket is connected;
// socket_missing gives a good file to get that far.
INSTANTIATE_TEST_SUITE_P(Table, HostPrinterKindWrong, testing::Values(
    wrong_host_case{"no_device_or_socket", R"({"kind": "host"})", "ports.LPT1.attached.device: missing; allowed: \"device\": \"/dev/usb/lp0\", or \"socket\""},
    wrong_host_case{"device_missing", R"({"kind": "host", "device": "/nonexistent/lp0"})",
        "ports.LPT1.attached.device: /nonexistent/lp0: cannot be opened: No such file or directory; allowed: a printer that is there"},
    wrong_host_case{"socket_with_device", R"({"kind": "host", "device": "/dev/null", "socket": "/tmp/x"})", "ports.LPT1.attached.socket: given with device"},
    wrong_host_case{"device_id_file_with_device", R"({"kind": "host", "device": "/dev/null", "device_id_file": ")" + ID_FILE + R"("})", "ports.LPT1.attached.device_id_file: given with device"},
    wrong_host_case{"socket_without_device_id_file", R"({"kind": "host", "socket": "/nonexistent/s"})", "ports.LPT1.attached.device_id_file: missing"},
    wrong_host_case{"device_id_file_missing", R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": "/nonexistent/id"})",
        "ports.LPT1.attached.device_id_file: /nonexistent/id: the Device ID file cannot be read; allowed: a regular file"},
    wrong_host_case{"device_id_file_not_regular", R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": "/dev/zero"})",
        "ports.LPT1.attached.device_id_file: /dev/zero: the Device ID file is not a regular file; allowed: a regular file "
        "with the Device ID text, at most 65533 bytes"},
    wrong_host_case{"device_id_file_too_long", R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": ")" + TOO_LONG + R"("})",
        "ports.LPT1.attached.device_id_file: " + TOO_LONG + ": a Device ID of more than 65533 bytes; allowed: a regular file"},
    wrong_host_case{"socket_missing", R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": ")" + ID_FILE + R"("})",
        "ports.LPT1.attached.socket: /nonexistent/s: cannot connect: No such file or directory"},
    wrong_host_case{"device_not_a_path", R"({"kind": "host", "device": 5})", "ports.LPT1.attached.device: not a path: 5"},
    wrong_host_case{"answer_timeout_of_0", R"({"kind": "host", "device": "/dev/null", "answer_timeout_ms": 0})", "ports.LPT1.attached.answer_timeout_ms: out of range: 0"},
    wrong_host_case{"unknown_field", R"({"kind": "host", "device": "/dev/null", "speed": 1})", "ports.LPT1.attached.speed: unknown field"}), row_name());

// A missing Device ID must not make the port unusable: the status stays ready, the ID call reports
// a time-out with a count of 0, and a write still goes through.
TEST(HostPrinterKind, ADeviceThatAnswersNoDeviceIdIsAttachedAndTimesOutItsDeviceIdCall) {
    // /dev/null opens like a printer device but knows no get-device-id ioctl.
    printer_driver_model m = read_lpt1(R"({"kind": "host", "device": "/dev/null"})");
    ASSERT_TRUE(m.ports[0].printer);
    EXPECT_EQ(m.ports[0].printer->status(), XPS_STATUS_READY);
    const xps_transfer id = xps_device_id(m, 0, 1024);
    EXPECT_EQ(id.ax, XPS_TIMEOUT);
    EXPECT_EQ(id.cx, 0);
    const uint8_t data[] = {'x'};
    const xps_transfer w = xps_write(m, 0, data, 1);
    EXPECT_EQ(w.ax, XPS_OK);
    EXPECT_EQ(w.cx, 1);
}

}  // namespace
