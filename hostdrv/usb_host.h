// One host controller as the enumerator, the hub driver and the transfer functions see it: root
// ports and a clock for the load, control and bulk transfers that stay resident. Each controller
// type (uhci.cpp and uhci_transfer.cpp now) fills a usb_host_ops and a usb_transfer_ops of its
// own; nothing above this interface knows the type's registers or memory structures.
#ifndef HOSTDRV_USB_HOST_H
#define HOSTDRV_USB_HOST_H

#include <stdint.h>

#include "frame/far.h"
#include "frame/usb_requests.h"

// A transfer's result: TRANSFER_OK, TRANSFER_STATUS with the status byte of the hardware's
// descriptor that ended it (the low byte), or one of the driver's own error codes.
constexpr uint16_t TRANSFER_OK = 0x0000;
constexpr uint16_t TRANSFER_STATUS = 0x8000;

// The driver's own error codes (the answers of INT 14h and the codes of a failed enumeration).
constexpr uint16_t ERROR_PORT_RESET = 0x0007;
constexpr uint16_t ERROR_PORT_NOT_ENABLED = 0x0008;
constexpr uint16_t ERROR_SET_ADDRESS = 0x0009;
constexpr uint16_t ERROR_NO_DEVICE_DESCRIPTOR = 0x000A;
constexpr uint16_t ERROR_NO_CONFIG_DESCRIPTOR = 0x000B;
constexpr uint16_t ERROR_SET_CONFIG = 0x000C;
constexpr uint16_t ERROR_NO_FREE_ADDRESS = 0x000D;
constexpr uint16_t ERROR_OUT_OF_MEMORY = 0x000E;
constexpr uint16_t ERROR_TIMED_OUT = 0x000F;
constexpr uint16_t ERROR_STALLED = 0x0010;
constexpr uint16_t ERROR_OVER_CURRENT = 0x0011;
constexpr uint16_t ERROR_HUB_TOO_DEEP = 0x0013;

// An endpoint of a device: endpoint 0 for control transfers, or a bulk endpoint (its number in
// bits 3-0); its packet size; the device's speed.
struct usb_endpoint {
    uint8_t address;
    uint8_t max_packet;
    uint8_t low_speed;
    uint8_t number;
};

// Where a transfer's data stage goes: the driver's own memory (`own`, the enumeration's buffers)
// or, when that is nullptr, a caller's buffer in conventional memory (the class drivers').
struct usb_data {
    void* own;
    seg_off caller;
};

struct usb_host;

// What the load needs to enumerate: the root ports and a clock.
struct usb_host_ops {
    // 1 when a device is attached to root port `port` (0-based).
    int (*root_port_connected)(usb_host& host, uint8_t port);
    // Resets and enables root port `port`: 0 and whether the device is low-speed, or an error code.
    uint16_t (*reset_root_port)(usb_host& host, uint8_t port, uint8_t* low_speed);
    // Disables root port `port`, so that its device no longer answers at address 0.
    void (*disable_root_port)(usb_host& host, uint8_t port);
    // Waits `ms` milliseconds.
    void (*wait_ms)(usb_host& host, uint16_t ms);
};

// What a transfer is: control (with a setup stage) or bulk, its direction, the toggle of its
// first data packet, its packet size, data length and time-out.
struct usb_transfer {
    bool control;
    bool in;                   // control: the setup packet's direction
    uint8_t toggle;            // bulk; afterwards the endpoint's next toggle
    uint16_t packet_size;      // 1-64
    uint16_t length;           // control: the setup packet's wLength
    uint16_t time_out_ms;
};

// One transfer as the controller interface runs it.
struct usb_transfer_request {
    usb_transfer shape;
    usb_endpoint endpoint;     // device address, speed, endpoint number (0 for control); the
                               // packet size is the shape's
    usb_data data;
    usb_setup setup;           // control
    uint16_t done;             // afterwards: the bytes of the data stage moved, whatever the result
};

// The transfers, which stay resident for the class drivers (the load's enumeration uses them too).
struct usb_transfer_ops {
    // Runs a control transfer (its setup stage, `shape.length` bytes in or out of `data`, its
    // status stage) or a bulk transfer (an IN one ends at a short packet). Gives a transfer
    // result, ERROR_TIMED_OUT when the device still NAKed after `shape.time_out_ms` milliseconds.
    uint16_t (*transfer)(usb_host& host, usb_transfer_request& request);
};

struct usb_host {
    const usb_host_ops* ops;           // the load's alone (nullptr in the resident part)
    const usb_transfer_ops* transfers;
    void* controller;          // the type's own state
    uint8_t index;             // host index of the table
    uint8_t root_ports;
    uint8_t next_address;      // the next device address to give
};

#endif
