// The USB host driver's transfers for class drivers (PRINTDRV now): two more function codes of the
// INT 14h function call (AX=5001h, BX=5553h, CX=4221h, DS:DX = the 64-byte request block of
// frame/usb_driver_interface.h), with the transfer's fields in the block's reserved bytes. A class
// driver reaches a device only through these calls and the table functions, never through the
// host driver's memory. HOSTDRV answers them; a driver that does not gives USB_ERR_BAD_FUNCTION,
// which is how a class driver tells that its host driver has no transfers.
//
// One transfer at a time, to completion: the call returns when the transfer is done, failed or
// timed out. The data stage goes straight between the device and the buffer, which must lie in
// conventional memory (its last byte below physical A0000h).
#ifndef FRAME_USB_TRANSFER_INTERFACE_H
#define FRAME_USB_TRANSFER_INTERFACE_H

#include <stdint.h>

#include "frame/usb_driver_interface.h"

// Function codes (request block offset 00h).
//   Control transfer: host, address, the setup packet at 07h; the data stage moves the setup
//   packet's length bytes between the device and the buffer (18h/1Ah; the length at 1Ch is not
//   used). Endpoint 0's packet size and the device's speed are the host driver's own.
constexpr uint8_t USB_FN_CONTROL_TRANSFER = 240;
//   Bulk transfer: host, address, endpoint at 05h (number in bits 3-0, bit 7 set for IN), its
//   packet size at 10h, the data toggle at 0Fh, the buffer and its length at 18h-1Dh. An IN
//   transfer ends at the length, or at a packet shorter than the packet size.
constexpr uint8_t USB_FN_BULK_TRANSFER = 241;

constexpr uint8_t USB_ENDPOINT_IN = 0x80;
constexpr uint16_t USB_TRANSFER_TIME_OUT_MS = 1000;

// The answer: AX = USB_OK or one of the errors below (or those of the table functions for an
// unknown host or address); CX = the bytes the data stage moved, also when it failed; DL = the data
// toggle for the endpoint's next bulk transfer; BX and DH 0. After USB_ERR_STALLED the class driver
// clears the halt (CLEAR_FEATURE ENDPOINT_HALT, a control transfer) and starts again at toggle 0.
constexpr uint16_t USB_ERR_BAD_TRANSFER = 0x0016;    // a field out of range, or the buffer not in conventional memory
constexpr uint16_t USB_ERR_TIMED_OUT = 0x000F;       // the device kept the transfer waiting (NAK) past the time-out
constexpr uint16_t USB_ERR_STALLED = 0x0010;         // the endpoint answered STALL
constexpr uint16_t USB_ERR_NO_RESPONSE = 0x0014;     // no handshake at all (time-out or CRC, three tries): a device gone
constexpr uint16_t USB_ERR_DATA = 0x0015;            // babble, a bit-stuff or buffer error

// The request block of a transfer: the layout of usb_request_block, with the transfer's fields in
// its reserved bytes.
struct __attribute__((packed)) usb_transfer_block {
    uint8_t function;            // 00h USB_FN_CONTROL_TRANSFER or USB_FN_BULK_TRANSFER
    uint8_t reserved_01;         // 01h
    uint8_t host;                // 02h host index
    uint8_t address;             // 03h device address
    uint8_t reserved_04;         // 04h
    uint8_t endpoint;            // 05h bulk: endpoint number in bits 3-0, USB_ENDPOINT_IN
    uint8_t reserved_06;         // 06h
    uint8_t setup[8];            // 07h control: bmRequestType, bRequest, wValue, wIndex, wLength
    uint8_t toggle;              // 0Fh bulk: the data toggle of the first packet, 0 or 1
    uint16_t packet_size;        // 10h bulk: the endpoint's wMaxPacketSize, 1-64
    uint16_t time_out_ms;        // 12h 0: USB_TRANSFER_TIME_OUT_MS
    uint8_t reserved_14[4];      // 14h
    uint16_t buffer_offset;      // 18h
    uint16_t buffer_segment;     // 1Ah
    uint16_t buffer_length;      // 1Ch bulk: bytes to move
    uint8_t reserved_1e[34];     // 1Eh
};
static_assert(sizeof(usb_transfer_block) == sizeof(usb_request_block), "one request block");
static_assert(__builtin_offsetof(usb_transfer_block, host) == __builtin_offsetof(usb_request_block, host));
static_assert(__builtin_offsetof(usb_transfer_block, address) == __builtin_offsetof(usb_request_block, address));
static_assert(__builtin_offsetof(usb_transfer_block, setup) == 0x07);
static_assert(__builtin_offsetof(usb_transfer_block, toggle) == 0x0F);
static_assert(__builtin_offsetof(usb_transfer_block, packet_size) == 0x10);
static_assert(__builtin_offsetof(usb_transfer_block, time_out_ms) == 0x12);
static_assert(__builtin_offsetof(usb_transfer_block, buffer_offset) == __builtin_offsetof(usb_request_block, buffer_offset));
static_assert(__builtin_offsetof(usb_transfer_block, buffer_segment) == __builtin_offsetof(usb_request_block, buffer_segment));
static_assert(__builtin_offsetof(usb_transfer_block, buffer_length) == __builtin_offsetof(usb_request_block, buffer_length));

#endif
