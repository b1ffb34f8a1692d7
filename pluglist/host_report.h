// The host report: header, device table, device rows and interface rows of one USB host.
#ifndef PLUGLIST_HOST_REPORT_H
#define PLUGLIST_HOST_REPORT_H

#include <stdint.h>

#include "pluglist/usb_driver.h"

constexpr uint8_t HOST_INDEX_COUNT = 16;
constexpr uint8_t FIRST_DEVICE_ADDRESS = 1;  // the root hub
constexpr uint8_t LAST_DEVICE_ADDRESS = 127;

// What a device's interface rows need of its first calls.
struct device_codes {
    usb_class_codes codes;
    uint8_t error_stage;   // 0 when the device reported no reset error
    uint16_t error_code;
};

// 1 when the driver knows the host; a missing host is reported only when `report_missing`.
int16_t show_host(uint8_t host_index, int16_t report_missing);
void show_device(uint8_t host_index, uint8_t address);
// 1 and one row behind `indent` blanks when the driver knows the interface and setting.
int16_t show_interface(uint8_t host_index, uint8_t address, uint8_t interface_number,
                   uint8_t alternate_setting, const device_codes& device, uint16_t indent);
void write_device_separator();

#endif
