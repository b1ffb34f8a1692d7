// The extended printer services on INT 17h as the printer drivers answer them (PRINTDRV and the
// stand-in LPTSTAND): the front reads the registers of a call and writes the answer, the driver's
// port back-end says what its ports have. One copy of the register conventions of
// machines/README.md for every driver.
#ifndef PRINTER_FRONT_XPS_FRONT_H
#define PRINTER_FRONT_XPS_FRONT_H

#include <stdint.h>

#include "frame/far.h"

constexpr uint8_t PRINTER_INT = 0x17;
constexpr uint16_t XPS_PORTS = 9;                // LPT1-LPT9, DX 0-8

// AX of the answers.
constexpr uint16_t XPS_OK = 0x0000;
constexpr uint16_t XPS_NOT_SERVED = 0x0001;      // a port the driver does not serve, or DX above 8
constexpr uint16_t XPS_TIMED_OUT = 0x0009;       // the device stopped before CX bytes: CX is the short count

// INT 17h AH=00h-02h: the printer BIOS's functions, which a driver may answer for its own ports.
constexpr uint8_t XPS_BIOS_PRINT = 0x00;         // AL the character
constexpr uint8_t XPS_BIOS_INITIALISE = 0x01;
constexpr uint8_t XPS_BIOS_STATUS = 0x02;
// Bits of the status byte those give in AH.
constexpr uint8_t XPS_STATUS_TIME_OUT = 0x01;
constexpr uint8_t XPS_STATUS_ERROR = 0x08;       // I/O error
constexpr uint8_t XPS_STATUS_SELECTED = 0x10;
constexpr uint8_t XPS_STATUS_PAPER_OUT = 0x20;
constexpr uint8_t XPS_STATUS_NOT_BUSY = 0x80;
constexpr uint8_t XPS_STATUS_EMPTY_PORT = 0x30;  // what a port with nothing on it reads

// The registers of one INT 17h call in, and its answer out.
struct xps_registers {
    uint16_t ax, bx, cx, dx, ds;
};

// What a Device ID, write or read of a port came to: AX and CX of the answer.
struct xps_transfer {
    uint16_t ax, cx;
};

// 1 when the call in `r` is the driver's, with its answer in `r`; 0 to pass it on unchanged.
int xps_answer_call(xps_registers& r);

// The installation check's answer with the swapped signatures (AX=0000h, BX=5421h, CX=4C50h,
// DX=FFFFh), for a back-end that answers it.
void xps_answer_installed(xps_registers& r);

// The port back-end: each driver defines these. `port` is below XPS_PORTS in every call.
//   The installation check (AX=1B00h, DX=FFFFh): 1 answered in `r`, 0 passed on.
int xps_installation_check(xps_registers& r);
//   Whether the INT 17h port test names the port as served.
bool xps_port_test(uint16_t port);
//   Whether the port takes the transfers below; one that does not answers AX=0001h, CX=0.
bool xps_port_served(uint16_t port);
//   AX=1B20h, 1B21h, 1B22h: the caller's buffer DS:BX and its length CX.
xps_transfer xps_device_id(uint16_t port, seg_off buffer, uint16_t length);
xps_transfer xps_write(uint16_t port, seg_off buffer, uint16_t length);
xps_transfer xps_read(uint16_t port, seg_off buffer, uint16_t length);
//   AH=00h-02h (`function`, with AL `character` for AH=00h): the status byte for AH, or -1 to
//   pass the call on to the BIOS.
int16_t xps_bios_function(uint8_t function, uint16_t port, uint8_t character);

#endif
