// The extended printer services that a resident printer driver adds to INT 17h and the LPTn devices.
#ifndef DYEMETER_XPS_H
#define DYEMETER_XPS_H

#include <stdint.h>

// LPT1 to LPT9 are port indexes 0 to 8.
constexpr int16_t PORT_COUNT = 9;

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
