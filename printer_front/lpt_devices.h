// The LPTn devices of the printer drivers, for a DOS that lacks them (LPT4-LPT9, or an IOCTL
// query its own LPT1-LPT3 do not answer): what the port back-end of a driver tells the device
// front (printer_front/platform/lpt_devices.cpp) about each port.
#ifndef PRINTER_FRONT_LPT_DEVICES_H
#define PRINTER_FRONT_LPT_DEVICES_H

#include <stdint.h>

#include "frame/far.h"

// How "LPTn" opens (the low bits), and whether its IOCTL query answers.
constexpr uint8_t LPT_DEVICE_NOT_ADDED = 0;      // the open goes on to DOS, the driver knows nothing of the handle
constexpr uint8_t LPT_DEVICE_CHARACTER = 1;      // NUL opened in its place, a character device (AX=4400h: 80A0h)
constexpr uint8_t LPT_DEVICE_NOT_CHARACTER = 2;  // NUL opened in its place, shown as a file (AX=4400h: 0002h)
constexpr uint8_t LPT_DEVICE_DOS_OWN = 3;        // DOS's own device opened, its handle known for the IOCTL query
constexpr uint8_t LPT_DEVICE_HOW = 0x0F;
constexpr uint8_t LPT_DEVICE_IOCTL = 0x80;       // AX=4410h with CX=0560h answers (carry clear)

// The back-end: each driver defines these; `port` is below XPS_PORTS (printer_front/xps_front.h).
uint8_t lpt_device_of(uint16_t port);
// A write (INT 21h AH=40h) of `length` bytes at `buffer` on a handle that NUL stands in for: 1
// with the bytes the port took in *written, or 0 to let NUL take them.
int lpt_device_write(uint16_t port, seg_off buffer, uint16_t length, uint16_t* written);

#endif
