// A printer on a port as the printer driver sees it: the one interface behind status, Device ID,
// write and read, whatever answers at the other end (a scripted printer or a host device).
#ifndef PCSIM_DEVICES_ATTACHED_PRINTER_H
#define PCSIM_DEVICES_ATTACHED_PRINTER_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pcsim::devices {

// AX answers of the extended functions.
constexpr uint16_t XPS_OK = 0x0000;
constexpr uint16_t XPS_ERR_NOT_SERVED = 0x0001;      // the driver does not serve this port (or DX is no port)
constexpr uint16_t XPS_TIMEOUT = 0x0009;             // the device stopped before CX bytes: CX is the short count

constexpr uint8_t XPS_STATUS_READY = 0x90;           // not busy, selected
constexpr uint8_t XPS_STATUS_EMPTY_PORT = 0x30;      // the lines of a port with nothing attached

// The result of a transfer: AX and CX to return, and the bytes moved.
struct xps_transfer {
    uint16_t ax = XPS_OK;
    uint16_t cx = 0;
    std::vector<uint8_t> bytes;
    std::string note;                       // what the device made of it, for the trace
};

// A transfer refused with `ax` and nothing moved.
xps_transfer xps_refused(uint16_t ax, const char* note);
// A read's answer: the bytes cut to `max`, CX their count, AX a timeout when they are fewer than
// `max` (the device went quiet before the buffer was full).
xps_transfer xps_read_answer(std::vector<uint8_t> bytes, uint16_t max, std::string note);

// The port model has already checked that the port is served; these are the printer's own answers.
// An implementation that talks to a host device keeps its host I/O outside pcsim/devices/.
class attached_printer {
public:
    virtual ~attached_printer() = default;
    // INT 17h AH=02h: the status lines, returned in AH.
    virtual uint8_t status() = 0;
    // AX=1B20h: at most `max` bytes of the Device ID as the port delivers it (the two length bytes,
    // high first, then the text); AX and CX as the driver returns them.
    virtual xps_transfer device_id(uint16_t max) = 0;
    // AX=1B21h: `length` bytes sent in one call; CX the count taken.
    virtual xps_transfer write(const uint8_t* data, uint16_t length) = 0;
    // AX=1B22h: up to `max` bytes the printer sends back (see xps_read_answer).
    virtual xps_transfer read(uint16_t max) = 0;
    // A printer in this one's state. Each machine built from one machine file gets its own copy; a
    // printer bound to a host device may share that device between its copies.
    virtual std::unique_ptr<attached_printer> clone() const = 0;
};

// Owns the printer on a port, or nothing. Copies clone the printer.
class printer_slot {
public:
    printer_slot() = default;
    explicit printer_slot(std::unique_ptr<attached_printer> printer) : printer_(std::move(printer)) {}
    printer_slot(const printer_slot& other) : printer_(other.printer_ ? other.printer_->clone() : nullptr) {}
    printer_slot& operator=(const printer_slot& other) {
        if (this != &other) printer_ = other.printer_ ? other.printer_->clone() : nullptr;
        return *this;
    }
    printer_slot(printer_slot&&) = default;
    printer_slot& operator=(printer_slot&&) = default;

    explicit operator bool() const { return printer_ != nullptr; }
    attached_printer* operator->() const { return printer_.get(); }
    attached_printer& operator*() const { return *printer_; }

private:
    std::unique_ptr<attached_printer> printer_;
};

}  // namespace pcsim::devices

#endif
