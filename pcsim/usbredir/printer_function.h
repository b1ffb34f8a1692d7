// A USB printer function over a printer model: the control requests of USB 2.0 chapter 9 and of the
// printer class (GET_DEVICE_ID, GET_PORT_STATUS, SOFT_RESET), and the bulk pipes, answered by the
// same attached_printer that a port of the simulated printer driver answers with.
#ifndef PCSIM_USBREDIR_PRINTER_FUNCTION_H
#define PCSIM_USBREDIR_PRINTER_FUNCTION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pcsim/devices/attached_printer.h"
#include "pcsim/usbredir/printer_descriptors.h"
#include "pcsim/usbredir/usb_function.h"

namespace pcsim::usbredir {

constexpr uint8_t PRINTER_GET_DEVICE_ID = 0;
constexpr uint8_t PRINTER_GET_PORT_STATUS = 1;
constexpr uint8_t PRINTER_SOFT_RESET = 2;

// GET_PORT_STATUS bits.
constexpr uint8_t PORT_PAPER_EMPTY = 0x20;
constexpr uint8_t PORT_SELECT = 0x10;
constexpr uint8_t PORT_NOT_ERROR = 0x08;

// The INT 17h status byte as the printer class's port status: paper empty and select as they are,
// and "not error" the inverse of the status byte's I/O error bit.
uint8_t port_status_of(uint8_t int17_status);

class printer_function : public usb_function {
public:
    printer_function(devices::attached_printer& printer, printer_identity identity);

    // Interface 0 of class 7 with its bulk pipes, the device as the identity names it.
    device_announcement announcement() const override;

    // A request on the default pipe (SET_ADDRESS, SET_CONFIGURATION and SET_INTERFACE included).
    control_answer control(const control_setup& setup, const uint8_t* out_data, size_t out_length) override;
    // One packet on the bulk OUT pipe. The printer receives a transfer whole: the bytes up to and
    // including the first packet shorter than the pipe's packet size.
    bulk_answer bulk_out(const uint8_t* data, size_t length) override;
    // A new packet on the bulk IN pipe of at most `max` bytes; NAK while the printer has nothing to
    // say. A bulk OUT transfer that ended on a whole packet (no short packet after it) ends here:
    // the host has turned to reading.
    bulk_answer bulk_in(size_t max) override;
    // The same packet again after a NAK: only whether the printer has something to say now.
    bulk_answer bulk_in_again(size_t max) override;
    // A bus reset: unconfigured, halts cleared, a transfer being received dropped.
    void bus_reset() override;

    uint8_t configuration() const override { return configuration_; }
    const printer_identity& identity() const { return identity_; }

private:
    control_answer standard(const control_setup& setup);
    control_answer printer_class(const control_setup& setup);
    bool* halt_of(uint16_t endpoint);
    // Both halts cleared and a bulk OUT transfer being received dropped (a new configuration, a
    // soft reset, a bus reset).
    void clear_pipes();
    // Hands the bytes received so far to the printer as one write.
    devices::xps_transfer deliver_transfer();

    devices::attached_printer& printer_;
    printer_identity identity_;
    uint8_t configuration_ = 0;
    bool out_halted_ = false;
    bool in_halted_ = false;
    std::vector<uint8_t> transfer_;    // the packets of a bulk OUT transfer not yet ended
};

}  // namespace pcsim::usbredir

#endif
