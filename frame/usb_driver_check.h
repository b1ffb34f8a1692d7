// The USB host driver's INT 14h convention: the vector, the two calls' AX, the signature words, and
// the installation check that PLUGLIST asks before it calls and HOSTDRV before it installs.
#ifndef FRAME_USB_DRIVER_CHECK_H
#define FRAME_USB_DRIVER_CHECK_H

#include <stdint.h>

// The names of the driver's conventions are those of machines/README.md and of the driver that the
// virtual PC simulates, so that one word means one thing on both sides of INT 14h.
constexpr uint8_t USB_DRIVER_INT = 0x14;
constexpr uint16_t USB_INSTALL_CHECK = 0x5000;    // AX
constexpr uint16_t USB_FUNCTION_CALL = 0x5001;    // AX, with DS:DX = request block
constexpr uint16_t USB_SIGNATURE_BX = 0x5553;
constexpr uint16_t USB_SIGNATURE_CX = 0x4221;
constexpr uint16_t USB_OK = 0x0000;               // AX of a successful call

// 1 when a driver answers the installation check with the swapped signature
// (frame/platform/usb_driver_check.cpp; PLUGLIST's unit tests put a fake in its place).
int16_t usb_driver_answers();

#endif
