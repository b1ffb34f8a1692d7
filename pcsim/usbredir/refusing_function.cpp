// The refusing device's announcement and its one answer to everything.
#include "pcsim/usbredir/refusing_function.h"

namespace pcsim::usbredir {

namespace {

constexpr uint8_t CLASS_VENDOR_SPECIFIC = 0xFF;
constexpr uint8_t SMALLEST_CONTROL_PACKET = 8;

}  // namespace

// Fields not set here keep their defaults: both bulk endpoints stay 0, which means none, so the
// inherited bulk answers are enough.
device_announcement refusing_function::announcement() const {
    device_announcement a;
    a.what = how_ == refusal::stall ? "stalling device" : "silent device";
    a.vendor_id = vendor_id_;
    a.product_id = product_id_;
    a.device_class = CLASS_VENDOR_SPECIFIC;
    a.control_packet = SMALLEST_CONTROL_PACKET;
    a.interface_class = CLASS_VENDOR_SPECIFIC;
    return a;
}

control_answer refusing_function::control(const control_setup&, const uint8_t*, size_t) {
    // The last value sets unanswered, with stall left false; the refusal below sets stall and
    // leaves unanswered at its default.
    if (how_ == refusal::silent) return {false, {}, "not answered", true};
    return {true, {}, "refused"};
}

}  // namespace pcsim::usbredir
