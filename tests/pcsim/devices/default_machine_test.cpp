// The shipped machine files are read without error, and the default machine holds what its cases rely on.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "pcsim/devices/epson_remote.h"
#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/usb_bus_config.h"

namespace {

using namespace pcsim::devices;

// Reads machine files from MACHINES_DIR and passes their sections to the section readers, then
// uses the results: the printer model by writes and reads on a port, the USB bus by a walk over
// its hosts and devices. A file that cannot be opened makes parse throw, which fails the test.
nlohmann::json machine(const char* name) {
    std::ifstream in(std::string(MACHINES_DIR) + "/" + name);
    return nlohmann::json::parse(in);
}

TEST(DefaultMachine, EpsonOnLpt3AnswersTheFirstFormOnly) {
    printer_driver_model m = read_printer_driver(machine("default.json")["printer_driver"]);
    // Without the exit-packet-mode sequence first, the request is ignored.
    xps_write(m, 2, EPSON_STATUS.data(), static_cast<uint16_t>(EPSON_STATUS.size()));
    // Port 2 is LPT3, as ports count from 0. A cx of 0 means that the status request queued
    // nothing.
    EXPECT_EQ(xps_read(m, 2, 511).cx, 0);
    EXPECT_EQ(xps_write(m, 2, EPSON_EXIT_PACKET_MODE.data(), 31).ax, XPS_OK);
    EXPECT_EQ(xps_write(m, 2, EPSON_INK_QUANTITY.data(), 32).ax, XPS_OK);
    const xps_transfer r = xps_read(m, 2, 511);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), "@BDC PS\r\nIQ:2A3F5F41503C;\f");
}

TEST(DefaultMachine, NoneMachineHasNeitherDriver) {
    const nlohmann::json none = machine("none.json");
    EXPECT_FALSE(none.contains("usb_host"));
    EXPECT_FALSE(none.contains("printer_driver"));
}

TEST(DefaultMachine, UsbSectionReadsAndHasTheStatesItsCasesNeed) {
    const usb_bus bus = read_usb_bus(machine("default.json")["usb_host"]);
    // Fatal, because hosts[1] is read below.
    ASSERT_EQ(bus.hosts.size(), 2u);
    EXPECT_EQ(bus.hosts[0].type, 1);
    EXPECT_EQ(bus.hosts[1].type, 3);
    bool enumerating = false, reset_error = false, low_speed = false;
    // The flags are gathered over both hosts, so a state may move to another device without
    // breaking the test.
    for (const usb_host& h : bus.hosts) {
        for (const usb_device& d : h.devices) {
            enumerating |= d.enumerating;
            reset_error |= d.reset_error.has_value();
            low_speed |= d.low_speed;
        }
    }
    EXPECT_TRUE(enumerating);
    EXPECT_TRUE(reset_error);
    EXPECT_TRUE(low_speed);
}

}  // namespace
