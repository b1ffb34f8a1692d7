// The machine file's printer kind "host": a device or a socket, opened while the file is read, and
// every wrong or missing member refused by its path.
#include <gtest/gtest.h>

#include <fstream>

#include "pcsim/devices/printer_config.h"

namespace {

using namespace pcsim::devices;

printer_driver_model read_lpt1(const std::string& attached) {
    return read_printer_driver(nlohmann::json::parse(R"({"ports": {"LPT1": {"attached": )" + attached + "}}}"));
}

TEST(HostPrinterKind, AWrongHostPrinterIsRefusedByItsField) {
    const std::string id_file = testing::TempDir() + "/kind_id.txt";
    std::ofstream(id_file) << "MFG:HP;";
    const std::string too_long = testing::TempDir() + "/kind_id_too_long.txt";
    std::ofstream(too_long) << std::string(65534, 'x');
    const struct {
        std::string attached;
        std::string message;
    } cases[] = {
        {R"({"kind": "host"})", "ports.LPT1.attached.device: missing; allowed: \"device\": \"/dev/usb/lp0\", or \"socket\""},
        {R"({"kind": "host", "device": "/nonexistent/lp0"})",
         "ports.LPT1.attached.device: /nonexistent/lp0: cannot be opened: No such file or directory; allowed: a printer that is there"},
        {R"({"kind": "host", "device": "/dev/null", "socket": "/tmp/x"})", "ports.LPT1.attached.socket: given with device"},
        {R"({"kind": "host", "device": "/dev/null", "device_id_file": ")" + id_file + R"("})", "ports.LPT1.attached.device_id_file: given with device"},
        {R"({"kind": "host", "socket": "/nonexistent/s"})", "ports.LPT1.attached.device_id_file: missing"},
        {R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": "/nonexistent/id"})",
         "ports.LPT1.attached.device_id_file: /nonexistent/id: the Device ID file cannot be read; allowed: a regular file"},
        {R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": "/dev/zero"})",
         "ports.LPT1.attached.device_id_file: /dev/zero: the Device ID file is not a regular file; allowed: a regular file "
         "with the Device ID text, at most 65533 bytes"},
        {R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": ")" + too_long + R"("})",
         "ports.LPT1.attached.device_id_file: " + too_long + ": a Device ID of more than 65533 bytes; allowed: a regular file"},
        {R"({"kind": "host", "socket": "/nonexistent/s", "device_id_file": ")" + id_file + R"("})",
         "ports.LPT1.attached.socket: /nonexistent/s: cannot connect: No such file or directory"},
        {R"({"kind": "host", "device": 5})", "ports.LPT1.attached.device: not a path: 5"},
        {R"({"kind": "host", "device": "/dev/null", "answer_timeout_ms": 0})", "ports.LPT1.attached.answer_timeout_ms: out of range: 0"},
        {R"({"kind": "host", "device": "/dev/null", "speed": 1})", "ports.LPT1.attached.speed: unknown field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attached);
        try {
            read_lpt1(c.attached);
            ADD_FAILURE() << "accepted";
        } catch (const config_error& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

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
