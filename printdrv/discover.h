// The load's search for printers: every interface of class 7 on every device the host driver
// lists, in the order host, address, interface number, each given the next LPT port that has no
// parallel port of the BIOS (LPT4-LPT9 never have one).
#ifndef PRINTDRV_DISCOVER_H
#define PRINTDRV_DISCOVER_H

#include <stdint.h>

#include "printer_front/xps_front.h"

constexpr uint8_t NO_PORT = 0xFF;
constexpr uint8_t FOUND_MAX = 16;                // printers named at the load; more are only counted
constexpr uint8_t BIOS_PORTS = 3;                // LPT1-LPT3 in the BIOS data area (0040h:0008h)

struct found_printer {
    uint8_t host, address, interface, setting, protocol;
    uint8_t port;                    // 0-8 (LPT1-LPT9), or NO_PORT
    bool setting_refused;            // NO_PORT because SET_INTERFACE failed; else no port was left
};

struct discovery {
    found_printer found[FOUND_MAX];
    uint8_t count;
    uint16_t unlisted;               // printers beyond FOUND_MAX, not served
};

// The host driver's function 240 in place: 0 when it answers USB_ERR_BAD_FUNCTION (a driver
// without transfers).
int16_t host_driver_has_transfers();

// Finds the printers and fills the records of printers[] for those given a port;
// `bios_ports` holds the BIOS data area's words for LPT1-LPT3 (0: no parallel port).
void discover_printers(const uint16_t bios_ports[BIOS_PORTS], discovery& d);

#endif
