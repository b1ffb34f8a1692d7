// The extended printer services that a resident printer driver adds to INT 17h and the LPTn devices.
#ifndef DYEMETER_XPS_H
#define DYEMETER_XPS_H

#include <stdint.h>

// LPT1 to LPT9 are port indexes 0 to 8.
constexpr int16_t PORT_COUNT = 9;

// The driver's conventions on INT 17h (the PC BIOS's printer interrupt, which the driver extends).
constexpr uint8_t PRINTER_INT = 0x17;
constexpr uint16_t XPS_INSTALL_CHECK = 0x1B00;   // AX
constexpr uint16_t XPS_GET_DEVICE_ID = 0x1B20;   // AX, with DS:BX = buffer, CX = length
constexpr uint16_t XPS_WRITE = 0x1B21;
constexpr uint16_t XPS_READ = 0x1B22;
constexpr uint8_t PRINTER_GET_STATUS = 0x02;     // AH
// The install check sends "LP" "T!" and a driver answers with the two words swapped.
constexpr uint16_t XPS_SIGNATURE_BX = 0x4C50;
constexpr uint16_t XPS_SIGNATURE_CX = 0x5421;
constexpr uint16_t XPS_ALL_PORTS = 0xFFFF;       // DX of the install check for the services as such
constexpr uint16_t XPS_DONE = 0x0000;            // AX of a transfer that did all it was asked
constexpr uint16_t XPS_DONE_SHORT = 0x0009;      // AX: the transfer ended early; the count in CX holds

// What goes to INT 17h in DX (the port) and AX to CX, and what the driver hands back there. DS is
// the segment of a transfer's buffer (DS:BX); it only goes.
struct xps_registers {
    uint16_t ax, bx, cx, dx, ds;
};

// The platform's one call (dyemeter/platform/xps_gate.cpp; the unit tests put a register-level
// fake in its place): INT 17h with `r`, the answer's AX to DX back into `r`.
void xps_interrupt(xps_registers& r);

// The named calls (dyemeter/xps.cpp): each builds its registers, writes its trace line where it
// has one, calls the gate and gives the answer by meaning.

// 0 when the services are installed, -1 when not.
int16_t xps_present();
// 1 when the services serve the port.
int16_t xps_test_port(int16_t port_index);
// 1 only when the printer reports exactly "not busy" and "selected".
int16_t xps_printer_attached(int16_t port_index);
// 1 when the driver delivered an IEEE 1284 Device ID (two length bytes, then the text) of more
// than ten bytes into `buffer`.
int16_t xps_get_device_id(int16_t port_index, char* buffer, uint16_t length);
// The number of bytes the printer sent into `buffer` (never more than `length`), 0 on failure.
uint16_t xps_read(int16_t port_index, char* buffer, uint16_t length);
// 1 when the driver took all `length` bytes for the printer.
int16_t xps_write(int16_t port_index, const uint8_t* data, uint16_t length);

#endif
