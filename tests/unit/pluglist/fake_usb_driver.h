// A scripted USB host driver for host builds of PLUGLIST: hosts, devices and interfaces as data.
#ifndef TESTS_UNIT_PLUGLIST_FAKE_USB_DRIVER_H
#define TESTS_UNIT_PLUGLIST_FAKE_USB_DRIVER_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pluglist/usb_driver.h"

struct fake_device {
    usb_registers status{0, 0, 0, 0};    // function 67 (AX is forced to 0)
    usb_registers ids{0, 0, 0, 0};       // function 66
    usb_registers classes{0, 0, 0, 0};   // function 65
    usb_registers hub{0, 0xFF, 0, 0};    // function 33
    usb_registers power{0, 0, 0, 0};     // function 49
    // (interface, alternate setting) -> function 113 BX and CX
    std::map<std::pair<uint8_t, uint8_t>, std::pair<uint16_t, uint16_t>> interfaces;
};

struct fake_host {
    usb_registers info{0, 0, 0, 0};      // function 2 (AX forced to 0)
    usb_registers pci{0, 0, 0, 0};       // function 3
    std::map<uint8_t, fake_device> devices;
};

struct fake_usb {
    bool installed = true;
    std::map<uint8_t, fake_host> hosts;
    // Bytes function 229 copies into the caller's buffer; empty copies nothing.
    std::string table;
    std::vector<usb_request_block> calls;   // the request block as it stood at each call
    bool table_buffer_was_clear = false;  // every byte 0 when function 229 received the buffer
};

extern fake_usb usb;
void fake_usb_reset();

#endif
