// The resident printer driver stand-in's ports: the loaded port records, and the Epson-like
// printers' remote-mode conversation behind them.
#ifndef STANDINS_PRINTER_PORTS_H
#define STANDINS_PRINTER_PORTS_H

#include <stdint.h>

#include "frame/far.h"
#include "standins/description.h"

constexpr uint16_t XPS_PORT_COUNT = PRINTER_PORTS;

// The record of `port` (0 to 8 for LPT1-LPT9); `port` must be below XPS_PORT_COUNT.
const printer_port_record& port_record(uint16_t port);
// The device attached to a port, or nullptr.
const attached_record* attached_device(const printer_port_record& p);
// Whether the driver serves the port (its IOCTL query or its INT 17h port test answers).
bool port_served(const printer_port_record& p);

// An Epson-like printer on `port` takes the `length` bytes at `data` (the caller's buffer) as one
// write: it judges them and queues the reply of an accepted remote command.
void epson_receive(uint16_t port, const attached_record& d, seg_off data, uint16_t length);
// Moves up to `max` queued reply bytes of `port` to `to`; gives the count moved.
uint16_t epson_take_reply(uint16_t port, seg_off to, uint16_t max);

#endif
