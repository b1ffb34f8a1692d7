// What redir_server serves: a USB function as the peer sees it, its announcement and its answers on
// the default pipe and the bulk pipes. The printer is one; a device that refuses every request is another.
#ifndef PCSIM_USBREDIR_USB_FUNCTION_H
#define PCSIM_USBREDIR_USB_FUNCTION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pcsim::usbredir {

struct control_setup {
    uint8_t request_type = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
};

struct control_answer {
    bool stall = false;
    std::vector<uint8_t> data;    // IN: the bytes returned, at most the setup's length
    std::string note;             // what the request was, for the log
    bool unanswered = false;      // no answer at all, ever: the host's time-out decides
};

// What the function does with a bulk packet: take it (ACK), leave it for later (NAK: the host tries
// again), or refuse it (STALL, until the host clears the halt).
enum class bulk_verdict { ack, nak, stall };

struct bulk_answer {
    bulk_verdict verdict = bulk_verdict::ack;
    std::vector<uint8_t> data;    // IN: the bytes sent
    std::string note;
};

// What the peer is told of the device before it asks anything: a full-speed device with one
// interface (number 0, setting 0) and at most one bulk pipe each way.
struct device_announcement {
    std::string what;                  // for the log: "printer"
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    uint16_t device_release = 0x0100;  // bcdDevice
    uint8_t device_class = 0;
    uint8_t control_packet = 64;       // the default pipe's packet size
    uint8_t interface_class = 0;
    uint8_t interface_subclass = 0;
    uint8_t interface_protocol = 0;
    uint8_t bulk_out_endpoint = 0;     // 0: none
    uint8_t bulk_in_endpoint = 0;      // 0: none
    uint16_t bulk_packet = 64;
};

class usb_function {
public:
    virtual ~usb_function() = default;
    virtual device_announcement announcement() const = 0;
    // A request on the default pipe (SET_ADDRESS, SET/GET_CONFIGURATION and SET_INTERFACE included).
    virtual control_answer control(const control_setup& setup, const uint8_t* out_data, size_t out_length) = 0;
    // One packet on the bulk OUT pipe; a function without bulk pipes stalls it.
    virtual bulk_answer bulk_out(const uint8_t*, size_t) { return {bulk_verdict::stall, {}, "no bulk OUT pipe"}; }
    // A new packet on the bulk IN pipe of at most `max` bytes.
    virtual bulk_answer bulk_in(size_t) { return {bulk_verdict::stall, {}, "no bulk IN pipe"}; }
    // The same packet again after a NAK.
    virtual bulk_answer bulk_in_again(size_t max) { return bulk_in(max); }
    virtual void bus_reset() {}
    // The configuration value SET_CONFIGURATION left (0: not configured).
    virtual uint8_t configuration() const { return 0; }
};

}  // namespace pcsim::usbredir

#endif
