// The printer interfaces of a configuration descriptor: for each interface of class 7 the
// alternate setting PRINTDRV uses and its bulk endpoints.
#ifndef PRINTDRV_CONFIGURATION_H
#define PRINTDRV_CONFIGURATION_H

#include <stdint.h>

struct printer_setting {
    uint8_t interface;
    uint8_t setting;
    uint8_t protocol;                // PRINTER_BIDIRECTIONAL with a bulk IN endpoint, else PRINTER_UNIDIRECTIONAL
    uint8_t out_endpoint;            // endpoint number, 1-15
    uint8_t out_packet;              // 1-64
    uint8_t in_endpoint;             // endpoint address with 80h; 0 when unidirectional
    uint8_t in_packet;
};

// The usable printer interfaces of the `length` bytes of a configuration descriptor (with its
// interface and endpoint descriptors), at most `max` of them, into `out` by interface number.
// Per interface: a bidirectional setting (protocol 2 with bulk OUT and bulk IN) before a
// unidirectional one (protocol 1, or 2 without bulk IN), the first of equals. A descriptor that
// leads past the bytes ends the walk; an endpoint whose packet size is not 1-64 is not used.
uint8_t find_printer_settings(const uint8_t* config, uint16_t length, printer_setting* out, uint8_t max);

#endif
