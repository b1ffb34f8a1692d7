// The printer's answers on its three pipes, every one taken from the printer model.
#include "pcsim/usbredir/printer_function.h"

#include <bit>
#include <cstdio>

namespace pcsim::usbredir {

// Answers a host's requests for the printer: control() sorts setup packets by their type bits into
// standard and class requests, and the bulk calls carry data to and from the attached printer.
// Bulk OUT packets gather in transfer_ until a packet that is not 64 bytes long, or a read by the
// host, hands them over in one write. configuration_ gates both bulk pipes, which stall while it
// is 0, and each pipe has a halt flag of its own. The check here is needed because the descriptors
// are copied straight from memory.
static_assert(std::endian::native == std::endian::little, "the descriptors are laid out in host byte order");

namespace {

constexpr uint8_t TYPE_MASK = 0x60;
constexpr uint8_t TYPE_STANDARD = 0x00;
constexpr uint8_t TYPE_CLASS = 0x20;
constexpr uint8_t DEVICE_TO_HOST = 0x80;
constexpr uint8_t RECIPIENT_MASK = 0x1F;
constexpr uint8_t RECIPIENT_DEVICE = 0, RECIPIENT_INTERFACE = 1, RECIPIENT_ENDPOINT = 2, RECIPIENT_OTHER = 3;

constexpr uint8_t GET_STATUS = 0, CLEAR_FEATURE = 1, SET_FEATURE = 3, SET_ADDRESS = 5, GET_DESCRIPTOR = 6,
                  GET_CONFIGURATION = 8, SET_CONFIGURATION = 9, GET_INTERFACE = 10, SET_INTERFACE = 11;
constexpr uint16_t ENDPOINT_HALT = 0;
constexpr uint8_t INT17_IO_ERROR = 0x08;
constexpr size_t TRANSFER_MAX = 0xFFFF;        // a write's length is one word
constexpr int SOFT_RESET_DRAIN_MAX = 1024;     // reads of the reply queue, each up to a packet

std::string format(const char* fmt, unsigned a, unsigned b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

control_answer stall(std::string note) { return {true, {}, std::move(note)}; }

// The host sets the limit with its length field: a read of 9 bytes gets the head of the 32-byte
// configuration, whose total length still says 32. Data shorter than asked goes out as it is.
control_answer answer(std::vector<uint8_t> data, uint16_t length, std::string note) {
    if (data.size() > length) data.resize(length);
    return {false, std::move(data), std::move(note)};
}

}  // namespace

// For example 0x90 gives 0x18 (selected, no error), while 0x18, which has the I/O error bit set,
// gives 0x10. The other bits of the status byte are dropped.
uint8_t port_status_of(uint8_t int17_status) {
    return static_cast<uint8_t>((int17_status & (PORT_PAPER_EMPTY | PORT_SELECT)) |
                                ((int17_status & INT17_IO_ERROR) ? 0 : PORT_NOT_ERROR));
}

// The printer is held by reference and must outlive this object.
printer_function::printer_function(devices::attached_printer& printer, printer_identity identity)
    : printer_(printer), identity_(std::move(identity)) {}

device_announcement printer_function::announcement() const {
    device_announcement a;
    a.what = "printer";
    a.vendor_id = identity_.vendor_id;
    a.product_id = identity_.product_id;
    a.device_release = identity_.device_release;
    a.control_packet = CONTROL_PACKET;
    a.interface_class = USB_CLASS_PRINTER;
    a.interface_subclass = PRINTER_SUBCLASS;
    a.interface_protocol = identity_.protocol;
    a.bulk_out_endpoint = BULK_OUT_ENDPOINT;
    // Named under the same condition as the bulk IN endpoint in the configuration descriptor, so
    // the peer is told the same thing both ways.
    if (bidirectional(identity_)) a.bulk_in_endpoint = BULK_IN_ENDPOINT;
    a.bulk_packet = FULL_SPEED_BULK_PACKET;
    return a;
}

// The data stage goes unread, because the requests accepted below carry no bytes from the host.
control_answer printer_function::control(const control_setup& setup, const uint8_t*, size_t) {
    switch (setup.request_type & TYPE_MASK) {
    case TYPE_STANDARD: return standard(setup);
    case TYPE_CLASS: return printer_class(setup);
    default: return stall("vendor request");
    }
}

// Returns the flag itself, so that one lookup serves both reading the halt and changing it. Bulk
// IN on a one-way printer counts as no endpoint.
bool* printer_function::halt_of(uint16_t endpoint) {
    if (endpoint == BULK_OUT_ENDPOINT) return &out_halted_;
    if (endpoint == BULK_IN_ENDPOINT && bidirectional(identity_)) return &in_halted_;
    return nullptr;
}

control_answer printer_function::standard(const control_setup& s) {
    const uint8_t recipient = s.request_type & RECIPIENT_MASK;
    const bool in = (s.request_type & DEVICE_TO_HOST) != 0;
    if (in && s.request == GET_DESCRIPTOR && recipient == RECIPIENT_DEVICE) {
        // A value of 0x0302 asks for type 3, index 2: the product string.
        const uint8_t type = static_cast<uint8_t>(s.value >> 8);
        const uint8_t index = static_cast<uint8_t>(s.value);
        if (type == DESCRIPTOR_DEVICE) return answer(device_descriptor(identity_), s.length, "device descriptor");
        if (type == DESCRIPTOR_CONFIGURATION && index == 0) {
            return answer(configuration_descriptor(identity_), s.length, "configuration descriptor");
        }
        if (type == DESCRIPTOR_STRING) {
            if (auto text = string_descriptor(identity_, index)) {
                return answer(std::move(*text), s.length, format("string %u", index));
            }
            return stall(format("string %u: none", index));
        }
        return stall(format("descriptor type %u index %u: none", type, index));
    }
    if (in && s.request == GET_STATUS) {
        // Bit 0 says self-powered and has to agree with the attributes in the configuration
        // descriptor.
        if (recipient == RECIPIENT_DEVICE) return answer({0x01, 0x00}, s.length, "device status: self-powered");
        if (recipient == RECIPIENT_INTERFACE && s.index == PRINTER_INTERFACE) return answer({0, 0}, s.length, "interface status");
        if (recipient == RECIPIENT_ENDPOINT) {
            if (bool* halt = halt_of(s.index)) {
                return answer({static_cast<uint8_t>(*halt ? 1 : 0), 0}, s.length, format("endpoint %02Xh status", s.index));
            }
        }
        return stall("status of nothing the printer has");
    }
    if (!in && (s.request == CLEAR_FEATURE || s.request == SET_FEATURE) && recipient == RECIPIENT_ENDPOINT &&
        s.value == ENDPOINT_HALT) {
        bool* halt = halt_of(s.index);
        if (halt == nullptr) return stall(format("halt of endpoint %02Xh: no such endpoint", s.index));
        *halt = s.request == SET_FEATURE;
        // Setting or clearing the halt on bulk OUT drops the packets gathered so far, so the next
        // transfer does not begin with the remains of a broken one.
        if (s.index == BULK_OUT_ENDPOINT) transfer_.clear();
        return {false, {}, format(*halt ? "endpoint %02Xh halted" : "endpoint %02Xh halt cleared", s.index)};
    }
    if (!in && s.request == SET_ADDRESS && recipient == RECIPIENT_DEVICE) return {false, {}, format("address %u", s.value)};
    if (!in && s.request == SET_CONFIGURATION && recipient == RECIPIENT_DEVICE) {
        // 0 is valid and takes the device back to unconfigured; a refused number leaves the
        // configuration and the pipes as they were.
        if (s.value != 0 && s.value != PRINTER_CONFIGURATION) return stall(format("configuration %u: none", s.value));
        configuration_ = static_cast<uint8_t>(s.value);
        clear_pipes();
        return {false, {}, format("configuration %u", s.value)};
    }
    if (in && s.request == GET_CONFIGURATION && recipient == RECIPIENT_DEVICE) {
        return answer({configuration_}, s.length, "configuration");
    }
    if (!in && s.request == SET_INTERFACE && recipient == RECIPIENT_INTERFACE) {
        if (s.index != PRINTER_INTERFACE || s.value != 0) return stall(format("interface %u setting %u: none", s.index, s.value));
        return {false, {}, "interface 0 setting 0"};
    }
    if (in && s.request == GET_INTERFACE && recipient == RECIPIENT_INTERFACE && s.index == PRINTER_INTERFACE) {
        return answer({0}, s.length, "interface setting");
    }
    return stall(format("standard request %u of type %02Xh: not supported", s.request, s.request_type));
}

control_answer printer_function::printer_class(const control_setup& s) {
    const uint8_t recipient = s.request_type & RECIPIENT_MASK;
    const bool in = (s.request_type & DEVICE_TO_HOST) != 0;
    if (in && s.request == PRINTER_GET_DEVICE_ID && recipient == RECIPIENT_INTERFACE) {
        // wIndex: the interface in the high byte, its alternate setting in the low byte.
        if (s.index != (PRINTER_INTERFACE << 8)) return stall(format("Device ID of interface %u setting %u: none", s.index >> 8, s.index & 0xFF));
        devices::xps_transfer t = printer_.device_id(s.length);
        if (t.bytes.empty()) return stall("Device ID: the printer has none");
        return answer(std::move(t.bytes), s.length, format("Device ID, %u of %u bytes asked", static_cast<unsigned>(t.cx), s.length));
    }
    if (in && s.request == PRINTER_GET_PORT_STATUS && recipient == RECIPIENT_INTERFACE && s.index == PRINTER_INTERFACE) {
        const uint8_t status = port_status_of(printer_.status());
        return answer({status}, s.length, format("port status %02Xh", status));
    }
    if (!in && s.request == PRINTER_SOFT_RESET && (recipient == RECIPIENT_INTERFACE || recipient == RECIPIENT_OTHER) &&
        (s.index & 0xFF) == PRINTER_INTERFACE) {
        // The printer's buffers emptied: what it had received but not taken, and what it had to send.
        size_t dropped = 0;
        // The bound keeps a printer that always has more to say from holding the server here: 1024
        // reads of 64 bytes are 65536 bytes.
        for (int k = 0; k < SOFT_RESET_DRAIN_MAX; ++k) {
            const size_t n = printer_.read(FULL_SPEED_BULK_PACKET).bytes.size();
            if (n == 0) break;
            dropped += n;
        }
        // The configuration stays selected, so the host need not set it again.
        clear_pipes();
        return {false, {}, format("soft reset, %u bytes to send dropped", static_cast<unsigned>(dropped))};
    }
    return stall(format("class request %u of type %02Xh: not supported", s.request, s.request_type));
}

// On failure the bytes stay in transfer_ and the caller decides: bulk_out takes back its newest
// packet, bulk_in leaves them for a later attempt. The cast loses nothing because bulk_out keeps
// the size within 65535.
devices::xps_transfer printer_function::deliver_transfer() {
    devices::xps_transfer t = printer_.write(transfer_.data(), static_cast<uint16_t>(transfer_.size()));
    if (t.ax == devices::XPS_OK) transfer_.clear();
    return t;
}

bulk_answer printer_function::bulk_out(const uint8_t* data, size_t length) {
    if (configuration_ == 0) return {bulk_verdict::stall, {}, "bulk OUT while not configured"};
    if (out_halted_) return {bulk_verdict::stall, {}, "bulk OUT halted"};
    const size_t before = transfer_.size();
    // 1023 packets of 64 bytes make 65472; one more full packet would make 65536 and is refused,
    // while a last one of 63 bytes just fits.
    if (before + length > TRANSFER_MAX) return {bulk_verdict::stall, {}, "bulk OUT transfer longer than 65535 bytes"};
    transfer_.insert(transfer_.end(), data, data + length);
    // Only a length of exactly 64 keeps the transfer open. Packets of 64, 64 and 10 bytes give two
    // acks without touching the printer, then one write of 138 bytes; an empty packet after full
    // ones ends the transfer too.
    if (length == FULL_SPEED_BULK_PACKET) return {bulk_verdict::ack, {}, "packet of a longer transfer"};
    const size_t whole = transfer_.size();
    devices::xps_transfer t = deliver_transfer();
    if (t.ax != devices::XPS_OK) {
        // Taken back: the host sends this packet again, the packets before it are already held.
        transfer_.resize(before);
        // transfer_ is again as it was before this call, so offering the packet a second time does
        // not double its bytes.
        return {bulk_verdict::nak, {}, "not taken: " + t.note};
    }
    return {bulk_verdict::ack, {}, format("transfer of %u bytes: ", static_cast<unsigned>(whole)) + t.note};
}

bulk_answer printer_function::bulk_in(size_t max) {
    // In these cases the read stalls or nothing is waiting to be delivered; a gathered transfer is
    // left alone when the read is going to stall.
    if (configuration_ == 0 || !bidirectional(identity_) || in_halted_ || transfer_.empty()) {
        return bulk_in_again(max);
    }
    const size_t whole = transfer_.size();
    devices::xps_transfer t = deliver_transfer();
    // The read follows the write, so a reply the printer makes to this transfer can go out at
    // once. It runs even when the write was not taken, and the bytes then wait for the next
    // bulk_in.
    bulk_answer a = bulk_in_again(max);
    a.note = format("transfer of %u bytes: ", static_cast<unsigned>(whole)) + t.note + "; " + a.note;
    return a;
}

bulk_answer printer_function::bulk_in_again(size_t max) {
    if (configuration_ == 0) return {bulk_verdict::stall, {}, "bulk IN while not configured"};
    if (!bidirectional(identity_)) return {bulk_verdict::stall, {}, "no bulk IN pipe"};
    if (in_halted_) return {bulk_verdict::stall, {}, "bulk IN halted"};
    // The printer's read takes a 16-bit count: without the limit, 70000 would wrap to 4464.
    const uint16_t asked = static_cast<uint16_t>(max < TRANSFER_MAX ? max : TRANSFER_MAX);
    devices::xps_transfer t = printer_.read(asked);
    // An empty read becomes a NAK, not an empty packet, so the server holds the request and asks
    // again later.
    if (t.bytes.empty()) return {bulk_verdict::nak, {}, "nothing to send"};
    const size_t n = t.bytes.size();
    return {bulk_verdict::ack, std::move(t.bytes), format("%u bytes sent", static_cast<unsigned>(n))};
}

void printer_function::clear_pipes() {
    out_halted_ = in_halted_ = false;
    transfer_.clear();
}

// Bulk packets stall from here until SET_CONFIGURATION selects 1 again; control requests go on
// being answered.
void printer_function::bus_reset() {
    configuration_ = 0;
    clear_pipes();
}

}  // namespace pcsim::usbredir
