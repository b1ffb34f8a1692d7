// A simulated LPT port bridged to a printer on the host: the attached printer whose answers come from a host_printer.
#ifndef PCSIM_HOST_PRINTER_BRIDGE_H
#define PCSIM_HOST_PRINTER_BRIDGE_H

#include <cstdint>
#include <memory>

#include "pcsim/devices/attached_printer.h"
#include "pcsim/host/host_printer.h"

namespace pcsim::host {

class printer_bridge final : public devices::attached_printer {
public:
    // `status` is AH of the status call while the printer is there; copies share the one host printer.
    printer_bridge(std::shared_ptr<host_printer> printer, uint8_t status) : printer_(std::move(printer)), status_(status) {}

    // Once the printer is gone, the lines of an empty port.
    uint8_t status() override { return printer_->gone() ? devices::XPS_STATUS_EMPTY_PORT : status_; }
    // At most `max` bytes of the Device ID with its length bytes; AX=0009h, CX=0 when there is none.
    devices::xps_transfer device_id(uint16_t max) override;
    // AX=0000h, CX=length when the printer took it all; else AX=0009h with the count it took.
    devices::xps_transfer write(const uint8_t* data, uint16_t length) override;
    // AX=0000h when `max` bytes came; else AX=0009h with the short count (0 included).
    devices::xps_transfer read(uint16_t max) override;
    std::unique_ptr<devices::attached_printer> clone() const override { return std::make_unique<printer_bridge>(*this); }

private:
    std::shared_ptr<host_printer> printer_;
    uint8_t status_;
};

}  // namespace pcsim::host

#endif
