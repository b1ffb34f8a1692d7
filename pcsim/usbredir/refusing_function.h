// A USB function that gives a host nothing: it stalls every request on the default pipe, or never
// answers one at all. A host driver's error paths are tested against it (a stage and its code, a
// time-out instead of a hang).
#ifndef PCSIM_USBREDIR_REFUSING_FUNCTION_H
#define PCSIM_USBREDIR_REFUSING_FUNCTION_H

#include <cstdint>

#include "pcsim/usbredir/usb_function.h"

namespace pcsim::usbredir {

enum class refusal {
    stall,    // every request answered with a STALL
    silent,   // no request answered, ever
};

class refusing_function : public usb_function {
public:
    refusing_function(refusal how, uint16_t vendor_id, uint16_t product_id) : how_(how), vendor_id_(vendor_id),
                                                                            product_id_(product_id) {}

    // A vendor-specific device with one vendor-specific interface and the default pipe alone, of
    // 8-byte packets.
    device_announcement announcement() const override;
    control_answer control(const control_setup& setup, const uint8_t* out_data, size_t out_length) override;

private:
    refusal how_;
    uint16_t vendor_id_;
    uint16_t product_id_;
};

}  // namespace pcsim::usbredir

#endif
