// A scripted host controller for the enumerator: a tree of fake devices on root ports and hub
// ports, answering the standard and hub requests as a device does, with failures on request.
#ifndef TESTS_UNIT_HOSTDRV_FAKE_CONTROLLER_H
#define TESTS_UNIT_HOSTDRV_FAKE_CONTROLLER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostdrv/usb_host.h"

struct fake_setting {
    uint8_t interface, setting, cls, subclass, protocol;
};

struct fake_device {
    uint16_t vendor = 0x1234, product = 0x0001;
    uint8_t cls = 0, subclass = 0, protocol = 0;
    uint16_t bcd_usb = 0x0110;
    uint8_t max_packet_0 = 8;
    bool low_speed = false;
    uint8_t configuration_value = 1;
    uint8_t attributes = 0x80;
    uint8_t max_power = 50;              // 100 mA
    uint16_t status = 0;                 // GET_STATUS
    std::vector<fake_setting> settings;
    // More configurations after the first (configuration_value, settings): value and settings.
    std::vector<std::pair<uint8_t, std::vector<fake_setting>>> more_configurations;
    uint16_t padding = 0;                // bytes of other descriptors after each interface
    std::vector<std::unique_ptr<fake_device>> ports;  // a hub's ports, nullptr where empty
    // A failure: the request (bRequest, and for GET_DESCRIPTOR the type) answered with `fail_result`.
    uint8_t fail_request = 0xFF;
    uint8_t fail_descriptor = 0;
    uint16_t fail_result = 0;

    // State the host changes.
    bool enabled = false;
    bool reset_change = false;
    uint8_t address = 0;
    uint8_t configured = 0;
    bool powered = false;

    fake_device* port(uint8_t n) { return ports[n - 1].get(); }
    bool is_hub() const { return cls == 9; }
};

std::unique_ptr<fake_device> make_device(uint16_t vendor, uint8_t cls, std::vector<fake_setting> settings);
std::unique_ptr<fake_device> make_hub(uint8_t ports);

struct fake_controller {
    std::vector<std::unique_ptr<fake_device>> root;   // root ports, nullptr where empty
    std::vector<std::string> faults;                  // what no real bus would allow
    uint32_t waited_ms = 0;
};

// Where the answers read a caller's request block from (offset 0 is its first byte).
extern const uint8_t* fake_caller_memory;

// The controller that the transfer functions get for host 0 (none for any other).
extern usb_host* fake_transfer_host;

// A usb_host over `c`, host index 0.
usb_host fake_host(fake_controller& c);

#endif
