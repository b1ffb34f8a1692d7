// The scripted printers' answers: the Device ID and the failures from the script, the rest by kind.
#include "pcsim/devices/scripted_printers.h"

#include <cstddef>

namespace pcsim::devices {

// Turns a printer script into the transfers that the port calls return. The Device ID with its AX
// and CX, and the failures, come from the script; the other answers depend on the printer kind. A
// scripted write failure is checked before the data is touched, so a failing write does not reach
// epson_. On the Epson-like printer, a write feeds epson_ and a read takes the reply from it.
xps_transfer scripted_printer::device_id(uint16_t max) {
    if (!script_.device_id) return xps_refused(XPS_TIMEOUT, "no Device ID");
    size_t n = script_.device_id->size() < max ? script_.device_id->size() : max;
    // A scripted CX can shorten the copy but not lengthen it: with a 60-byte ID and max 40, CX 10
    // copies 10 bytes, while CX 100 copies 40 and still reports 100.
    if (script_.device_id_cx && *script_.device_id_cx < n) n = *script_.device_id_cx;
    xps_transfer t;
    t.bytes.assign(script_.device_id->begin(), script_.device_id->begin() + static_cast<std::ptrdiff_t>(n));
    t.ax = script_.device_id_ax.value_or(XPS_OK);
    t.cx = script_.device_id_cx.value_or(static_cast<uint16_t>(n));
    return t;
}

namespace {

xps_transfer taken(uint16_t length, std::string note) {
    xps_transfer t;
    t.cx = length;
    t.note = std::move(note);
    return t;
}

}  // namespace

xps_transfer device_id_printer::write(const uint8_t*, uint16_t length) {
    if (script_.write_fails) return xps_refused(XPS_TIMEOUT, "write fails");
    return taken(length, "print data");
}

xps_transfer device_id_printer::read(uint16_t max) {
    return xps_read_answer({}, max, script_.reads_empty ? "reads give nothing" : "");
}

xps_transfer epson_remote_printer::write(const uint8_t* data, uint16_t length) {
    if (script_.write_fails) return xps_refused(XPS_TIMEOUT, "write fails");
    return taken(length, epson_.receive(data, length).note);
}

xps_transfer epson_remote_printer::read(uint16_t max) {
    // Returning here leaves a waiting reply inside epson_, because take_reply is not called.
    if (script_.reads_empty) return xps_read_answer({}, max, "reads give nothing");
    return xps_read_answer(epson_.take_reply(max), max, "");
}

}  // namespace pcsim::devices
