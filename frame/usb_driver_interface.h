// The USB host driver's INT 14h convention, for the drivers (HOSTDRV, USBSTAND) and PLUGLIST alike:
// the vector, the two calls' AX, the signature words, the function codes, the answers and their
// bits, the request block, and the installation check that PLUGLIST asks before it calls and
// HOSTDRV before it installs.
#ifndef FRAME_USB_DRIVER_INTERFACE_H
#define FRAME_USB_DRIVER_INTERFACE_H

#include <stdint.h>

// The names of the driver's conventions are those of machines/README.md and of the driver that the
// virtual PC simulates, so that one word means one thing on both sides of INT 14h.
constexpr uint8_t USB_DRIVER_INT = 0x14;
constexpr uint16_t USB_INSTALL_CHECK = 0x5000;    // AX
constexpr uint16_t USB_FUNCTION_CALL = 0x5001;    // AX, with DS:DX = request block
constexpr uint16_t USB_SIGNATURE_BX = 0x5553;
constexpr uint16_t USB_SIGNATURE_CX = 0x4221;
constexpr uint16_t USB_OK = 0x0000;               // AX of a successful call

// AX answers of a function call; every other register of a failed call is 0.
constexpr uint16_t USB_ERR_NO_HOST = 0x0001;         // host index unknown (or not 0FFh for the table)
constexpr uint16_t USB_ERR_NO_DEVICE = 0x0002;       // no device at the address
constexpr uint16_t USB_ERR_NO_INTERFACE = 0x0003;    // no such interface or alternate setting
constexpr uint16_t USB_ERR_BAD_FUNCTION = 0x0004;    // function code unknown
constexpr uint16_t USB_ERR_SHORT_BUFFER = 0x0005;    // table buffer too short: cut to its length
constexpr uint16_t USB_ERR_ENUMERATING = 0x0006;     // device still being enumerated

// Function 2, BX.
constexpr uint16_t USB_HOST_TYPE_MASK = 0x000F;
constexpr uint16_t USB_HOST_PCI_BUS = 0x0010;
// Function 67, BX.
constexpr uint16_t USB_DEV_ENUMERATING = 0x8000;
constexpr uint16_t USB_DEV_TEST_MODE = 0x0800;
constexpr uint16_t USB_DEV_WAKEUP_ENABLED = 0x0400;
constexpr uint16_t USB_DEV_WAKEUP_CAPABLE = 0x0200;
constexpr uint16_t USB_DEV_RESET_FAILED = 0x0100;
// Function 65, DX.
constexpr uint16_t USB_DEV_LOW_SPEED = 0x0001;
// Function 49, CX.
constexpr uint16_t USB_DEV_POWER_FLAG = 0x0001;
// Function 113, CX.
constexpr uint16_t USB_IF_ACTIVE = 0x0100;
constexpr uint16_t USB_IF_OWNED = 0x0200;

// Function codes (request block offset 00h).
constexpr uint8_t USB_FN_HOST_INFO = 2;
constexpr uint8_t USB_FN_HOST_PCI_IDS = 3;
constexpr uint8_t USB_FN_DEVICE_STATUS = 67;
constexpr uint8_t USB_FN_DEVICE_IDS = 66;
constexpr uint8_t USB_FN_DEVICE_CLASS = 65;
constexpr uint8_t USB_FN_DEVICE_HUB = 33;
constexpr uint8_t USB_FN_DEVICE_POWER = 49;
constexpr uint8_t USB_FN_INTERFACE = 113;
constexpr uint8_t USB_FN_NOTIFY_TABLE = 229;

constexpr uint8_t USB_ALL_HOSTS = 0xFF;           // host index of the table copy
constexpr uint8_t USB_NO_HUB = 0xFF;              // hub address of a device on no hub

// 64 bytes handed to the driver; bytes not named are reserved and stay 0.
struct __attribute__((packed)) usb_request_block {
    uint8_t function;            // 00h function code
    uint8_t reserved_01;         // 01h
    uint8_t host;                // 02h host index 0-15
    uint8_t address;             // 03h device address 1-127
    uint8_t setting;             // 04h alternate setting
    uint8_t reserved_05;         // 05h
    uint8_t interface;           // 06h interface number
    uint8_t reserved_07[17];     // 07h
    uint16_t buffer_offset;      // 18h buffer offset
    uint16_t buffer_segment;     // 1Ah buffer segment
    uint16_t buffer_length;      // 1Ch buffer length in bytes
    uint8_t reserved_1e[34];     // 1Eh
};
static_assert(sizeof(usb_request_block) == 64, "the driver expects a 64-byte request block");
static_assert(__builtin_offsetof(usb_request_block, host) == 0x02);
static_assert(__builtin_offsetof(usb_request_block, address) == 0x03);
static_assert(__builtin_offsetof(usb_request_block, setting) == 0x04);
static_assert(__builtin_offsetof(usb_request_block, interface) == 0x06);
static_assert(__builtin_offsetof(usb_request_block, buffer_offset) == 0x18);
static_assert(__builtin_offsetof(usb_request_block, buffer_segment) == 0x1A);
static_assert(__builtin_offsetof(usb_request_block, buffer_length) == 0x1C);

// 1 when a driver answers the installation check with the swapped signature
// (frame/platform/usb_driver_check.cpp; PLUGLIST's unit tests put a fake in its place).
int16_t usb_driver_answers();

#endif
