// The answers every attached printer builds its transfers from.
#include "pcsim/devices/attached_printer.h"

namespace pcsim::devices {

xps_transfer xps_refused(uint16_t ax, const char* note) {
    xps_transfer t;
    t.ax = ax;
    t.note = note;
    return t;
}

xps_transfer xps_read_answer(std::vector<uint8_t> bytes, uint16_t max, std::string note) {
    xps_transfer t;
    t.bytes = std::move(bytes);
    if (t.bytes.size() > max) t.bytes.resize(max);   // never more than the program's buffer holds
    t.note = std::move(note);
    t.cx = static_cast<uint16_t>(t.bytes.size());
    t.ax = t.cx < max ? XPS_TIMEOUT : XPS_OK;
    return t;
}

}  // namespace pcsim::devices
