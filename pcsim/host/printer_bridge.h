// A simulated LPT port bridged to a printer on the host: the printer driver's answers from a host_printer.
#ifndef PCSIM_HOST_PRINTER_BRIDGE_H
#define PCSIM_HOST_PRINTER_BRIDGE_H

#include <cstdint>

#include "pcsim/devices/printer_ports.h"
#include "pcsim/host/host_printer.h"

namespace pcsim::host {

class printer_bridge {
public:
    explicit printer_bridge(host_printer printer) : printer_(std::move(printer)) {}

    // AH of the status call: ready while the printer is there, the lines of an empty port once it is gone.
    uint8_t status() const { return printer_.gone() ? devices::XPS_STATUS_EMPTY_PORT : devices::XPS_STATUS_READY; }
    // At most `max` bytes of the Device ID with its length bytes; AX=0009h, CX=0 when there is none.
    devices::xps_transfer device_id(uint16_t max);
    // AX=0000h, CX=length when the printer took it all; else AX=0009h with the count it took.
    devices::xps_transfer write(const uint8_t* data, uint16_t length);
    // AX=0000h when `max` bytes came; else AX=0009h with the short count (0 included).
    devices::xps_transfer read(uint16_t max);

    const host_printer& printer() const { return printer_; }

private:
    host_printer printer_;
};

}  // namespace pcsim::host

#endif
