// The USB host driver interface: the request block, the installation check and the driver call.
#ifndef PLUGLIST_USB_DRIVER_H
#define PLUGLIST_USB_DRIVER_H

#include <stdint.h>

constexpr uint8_t USB_DRIVER_INT = 0x14;
constexpr uint16_t USB_DRIVER_CHECK = 0x5000;     // AX: installation check
constexpr uint16_t USB_DRIVER_REQUEST = 0x5001;   // AX: call with DS:DX = request block
constexpr uint16_t USB_DRIVER_SIGNATURE_BX = 0x5553;
constexpr uint16_t USB_DRIVER_SIGNATURE_CX = 0x4221;

// Function codes of the request block.
constexpr uint8_t USB_FN_HOST_INFO = 2;
constexpr uint8_t USB_FN_HOST_PCI_IDS = 3;
constexpr uint8_t USB_FN_HUB_PORT = 33;
constexpr uint8_t USB_FN_POWER = 49;
constexpr uint8_t USB_FN_CLASS_CODES = 65;
constexpr uint8_t USB_FN_DEVICE_IDS = 66;
constexpr uint8_t USB_FN_DEVICE_STATUS = 67;
constexpr uint8_t USB_FN_INTERFACE_INFO = 113;
constexpr uint8_t USB_FN_NOTIFICATION_TABLE = 229;

constexpr uint8_t USB_ALL_HOSTS = 0xFF;           // host index of the table copy

// 64 bytes handed to the driver; bytes not named are reserved and stay 0.
struct __attribute__((packed)) usb_request {
    uint8_t function;            // 00h function code
    uint8_t reserved_01;         // 01h
    uint8_t host_index;          // 02h host index 0-15
    uint8_t device_address;      // 03h device address 1-127
    uint8_t alternate_setting;   // 04h alternate setting
    uint8_t reserved_05;         // 05h
    uint8_t interface_number;    // 06h interface number
    uint8_t reserved_07[17];     // 07h
    uint16_t buffer_offset;      // 18h buffer offset
    uint16_t buffer_segment;     // 1Ah buffer segment
    uint16_t buffer_length;      // 1Ch buffer length in bytes
    uint8_t reserved_1e[34];     // 1Eh
};
static_assert(sizeof(usb_request) == 64, "the driver expects a 64-byte request block");
static_assert(__builtin_offsetof(usb_request, host_index) == 0x02);
static_assert(__builtin_offsetof(usb_request, device_address) == 0x03);
static_assert(__builtin_offsetof(usb_request, alternate_setting) == 0x04);
static_assert(__builtin_offsetof(usb_request, interface_number) == 0x06);
static_assert(__builtin_offsetof(usb_request, buffer_offset) == 0x18);
static_assert(__builtin_offsetof(usb_request, buffer_segment) == 0x1A);
static_assert(__builtin_offsetof(usb_request, buffer_length) == 0x1C);

// The one request block of the run, zero at start; each call sets only the fields it needs.
extern usb_request usb_request_block;

// What the driver hands back; AX 0 means success.
struct usb_result {
    uint16_t ax, bx, cx, dx;
};

// 1 when a driver answers the installation check with the swapped signature.
int usb_driver_answers();
// Returns only when the driver answers; otherwise reports on standard error, beeps, ends with 3.
void usb_driver_present();
// Calls the driver with the request block as it stands.
usb_result usb_driver_call();

#endif
