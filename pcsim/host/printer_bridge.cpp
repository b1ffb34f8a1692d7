// The printer driver's answers for a port bridged to a printer on the host.
#include "pcsim/host/printer_bridge.h"

namespace pcsim::host {

namespace {

using devices::xps_transfer;

// "print data", or why the transfer came out short, for the trace.
std::string note_of(const host_printer& p, const char* done) { return p.problem().empty() ? done : p.problem(); }

}  // namespace

xps_transfer printer_bridge::device_id(uint16_t max) {
    xps_transfer t;
    const auto id = printer_->device_id();
    if (!id) {
        t.ax = devices::XPS_TIMEOUT;
        t.note = printer_->problem().empty() ? "no Device ID" : printer_->problem();
        return t;
    }
    t.bytes.assign(id->begin(), id->begin() + static_cast<std::ptrdiff_t>(id->size() < max ? id->size() : max));
    t.cx = static_cast<uint16_t>(t.bytes.size());
    t.note = "from the host printer";
    return t;
}

xps_transfer printer_bridge::write(const uint8_t* data, uint16_t length) {
    xps_transfer t;
    t.cx = static_cast<uint16_t>(printer_->write(data, length));
    t.ax = t.cx == length ? devices::XPS_OK : devices::XPS_TIMEOUT;
    t.note = note_of(*printer_, "to the host printer");
    return t;
}

xps_transfer printer_bridge::read(uint16_t max) {
    std::vector<uint8_t> bytes = printer_->read(max);
    return devices::xps_read_answer(std::move(bytes), max, note_of(*printer_, "from the host printer"));
}

}  // namespace pcsim::host
