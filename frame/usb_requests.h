// USB's standard and hub class requests and the descriptor layouts, as the host driver's
// enumerator and the class drivers above the host driver's transfers make and read them.
#ifndef FRAME_USB_REQUESTS_H
#define FRAME_USB_REQUESTS_H

#include <stdint.h>

// The eight bytes of a control transfer's setup stage.
struct __attribute__((packed)) usb_setup {
    uint8_t request_type;      // 00h direction, type, recipient
    uint8_t request;           // 01h
    uint16_t value;            // 02h
    uint16_t index;            // 04h
    uint16_t length;           // 06h bytes of the data stage
};
static_assert(sizeof(usb_setup) == 8);

constexpr uint8_t REQUEST_IN = 0x80;
constexpr uint8_t TYPE_STANDARD_DEVICE = 0x00;
constexpr uint8_t TYPE_STANDARD_INTERFACE = 0x01;
constexpr uint8_t TYPE_STANDARD_ENDPOINT = 0x02;
constexpr uint8_t TYPE_CLASS_DEVICE = 0x20;
constexpr uint8_t TYPE_CLASS_INTERFACE = 0x21;
constexpr uint8_t TYPE_CLASS_OTHER = 0x23;    // a hub's port; the printer class's SOFT_RESET

constexpr uint8_t GET_STATUS = 0;
constexpr uint8_t CLEAR_FEATURE = 1;
constexpr uint8_t SET_FEATURE = 3;
constexpr uint8_t SET_ADDRESS = 5;
constexpr uint8_t GET_DESCRIPTOR = 6;
constexpr uint8_t SET_CONFIGURATION = 9;
constexpr uint8_t SET_INTERFACE = 11;

constexpr uint16_t ENDPOINT_HALT = 0;          // the feature of CLEAR_FEATURE to an endpoint

constexpr uint8_t DESCRIPTOR_DEVICE = 1;
constexpr uint8_t DESCRIPTOR_CONFIGURATION = 2;
constexpr uint8_t DESCRIPTOR_INTERFACE = 4;
constexpr uint8_t DESCRIPTOR_ENDPOINT = 5;
constexpr uint8_t DESCRIPTOR_HUB = 0x29;

constexpr uint8_t CLASS_HUB = 9;

// GET_STATUS of a device.
constexpr uint16_t DEVICE_STATUS_SELF_POWERED = 0x0001;
constexpr uint16_t DEVICE_STATUS_REMOTE_WAKEUP = 0x0002;
// bmAttributes of a configuration.
constexpr uint8_t CONFIG_REMOTE_WAKEUP = 0x20;

// Hub port features and the port status bits the hub driver reads.
constexpr uint16_t PORT_RESET = 4;
constexpr uint16_t PORT_POWER = 8;
constexpr uint16_t C_PORT_CONNECTION = 16;
constexpr uint16_t C_PORT_ENABLE = 17;
constexpr uint16_t C_PORT_RESET = 20;
constexpr uint16_t PORT_STATUS_CONNECTION = 0x0001;
constexpr uint16_t PORT_STATUS_ENABLE = 0x0002;
constexpr uint16_t PORT_STATUS_OVER_CURRENT = 0x0008;
constexpr uint16_t PORT_STATUS_RESET = 0x0010;
constexpr uint16_t PORT_STATUS_LOW_SPEED = 0x0200;
constexpr uint16_t PORT_CHANGE_RESET = 0x0010;

struct __attribute__((packed)) device_descriptor {
    uint8_t length;            // 00h
    uint8_t type;              // 01h 1
    uint16_t usb_version;      // 02h bcdUSB
    uint8_t cls;               // 04h
    uint8_t subclass;          // 05h
    uint8_t protocol;          // 06h
    uint8_t max_packet_0;      // 07h endpoint 0
    uint16_t vendor;           // 08h
    uint16_t product;          // 0Ah
    uint16_t device_version;   // 0Ch
    uint8_t manufacturer;      // 0Eh string indexes
    uint8_t product_name;      // 0Fh
    uint8_t serial;            // 10h
    uint8_t configurations;    // 11h
};
static_assert(sizeof(device_descriptor) == 18);

struct __attribute__((packed)) configuration_descriptor {
    uint8_t length;            // 00h
    uint8_t type;              // 01h 2
    uint16_t total_length;     // 02h the configuration with all its descriptors
    uint8_t interfaces;        // 04h
    uint8_t value;             // 05h for SET_CONFIGURATION
    uint8_t name;              // 06h
    uint8_t attributes;        // 07h
    uint8_t max_power;         // 08h in 2 mA
};
static_assert(sizeof(configuration_descriptor) == 9);

struct __attribute__((packed)) interface_descriptor {
    uint8_t length;            // 00h
    uint8_t type;              // 01h 4
    uint8_t number;            // 02h
    uint8_t setting;           // 03h alternate setting
    uint8_t endpoints;         // 04h
    uint8_t cls;               // 05h
    uint8_t subclass;          // 06h
    uint8_t protocol;          // 07h
    uint8_t name;              // 08h
};
static_assert(sizeof(interface_descriptor) == 9);

// The part of a hub descriptor before its port bitmaps.
struct __attribute__((packed)) hub_descriptor {
    uint8_t length;            // 00h
    uint8_t type;              // 01h 29h
    uint8_t ports;             // 02h
    uint16_t characteristics;  // 03h
    uint8_t power_on_to_good;  // 05h in 2 ms
    uint8_t control_current;   // 06h
};
static_assert(sizeof(hub_descriptor) == 7);

// wPortStatus and wPortChange of a hub port.
struct __attribute__((packed)) port_status {
    uint16_t status;           // 00h
    uint16_t change;           // 02h
};
static_assert(sizeof(port_status) == 4);

#endif
