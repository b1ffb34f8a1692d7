// The scripted bus: the table functions, the control requests of a printer, bulk packets.
#include "tests/unit/printdrv/fake_bus.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "frame/usb_transfer_interface.h"
#include "printdrv/usb_gate.h"
#include "printdrv/usb_printer.h"

// Plays the host controller driver behind the usb_gate functions. usb_gate_call sends table
// functions to table_function and transfers to control or bulk, which act on the addressed
// fake_device and log each request as text. Far pointers are invented segments that resolve turns
// back into real memory, checking the length. Misuse by the calling code is noted in `faults`,
// which the tests look at. All state is global and fake_bus_reset must run before each test; the
// clock moves only while bulk transfers wait.
fake_bus_state fake_bus;

namespace {

constexpr uint16_t CALLER_SEGMENTS = 0x1000;     // the caller's buffers: a segment each
constexpr uint16_t OWN_SEGMENTS = 0x8000;        // PRINTDRV's own objects: a segment each
constexpr uint16_t OWN_ROOM = 1024;              // its largest buffer, the configuration descriptor's

// Holds only the address and size of a buffer someone else owns. It must neither be freed nor
// reallocated while a call may still use its segment.
struct region {
    uint8_t* bytes;
    size_t size;
};
// The index is the segment less its base: the third buffer registered after a reset is at 1002h.
std::vector<region> caller_regions;
std::vector<const void*> own_objects;

// The bytes at `at` for a data stage of `length`, or nullptr with a fault noted.
uint8_t* resolve(seg_off at, uint16_t length) {
    if (at.seg >= OWN_SEGMENTS && at.seg - OWN_SEGMENTS < own_objects.size()) {
        auto* p = static_cast<uint8_t*>(const_cast<void*>(own_objects[at.seg - OWN_SEGMENTS])) + at.off;
        // The held packets of the port records end with their record; any other object is at most OWN_ROOM.
        const auto* first = reinterpret_cast<const uint8_t*>(&printers[0]);
        const auto* last = reinterpret_cast<const uint8_t*>(&printers[XPS_PORTS]);
        size_t room = OWN_ROOM;
        if (p >= first && p < last) {
            const size_t in_record = static_cast<size_t>(p - first) % sizeof(usb_printer);
            // The room counts from the pointer to the end of the held packet. A pointer 10 bytes
            // into `held` has BULK_PACKET_MAX - 10 bytes left, so a transfer cannot run on into
            // the next port's record.
            room = offsetof(usb_printer, held) + BULK_PACKET_MAX - in_record;
        }
        if (length > room) {
            fake_bus.faults.push_back("a data stage of " + std::to_string(length) + " bytes into an own object of " +
                                      std::to_string(room));
            return nullptr;
        }
        return p;
    }
    if (at.seg >= CALLER_SEGMENTS && at.seg - CALLER_SEGMENTS < caller_regions.size()) {
        const region& r = caller_regions[at.seg - CALLER_SEGMENTS];
        // The offset counts against the buffer too: 8 bytes at offset 0 fill a buffer of 8, and
        // the same 8 at offset 1 are a fault.
        if (static_cast<size_t>(at.off) + length > r.size) {
            fake_bus.faults.push_back("a data stage of " + std::to_string(length) + " bytes at offset " +
                                      std::to_string(at.off) + " of a caller's buffer of " + std::to_string(r.size));
            return nullptr;
        }
        return r.bytes + at.off;
    }
    // A request without a data stage may carry any pointer, so length 0 is no fault. The result is
    // still null.
    if (length != 0) fake_bus.faults.push_back("a data stage into memory nobody gave");
    return nullptr;
}

std::string hex(unsigned value, int digits) {
    char text[8];
    snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The third member is the count of bytes moved and the fourth the toggle; both are 0 here.
usb_answer fail(uint16_t ax) { return {ax, 0, 0, 0}; }

// The (interface, setting, class) of every interface descriptor, as a host driver's table holds them.
bool table_has(const fake_device& d, uint8_t interface, uint8_t setting, uint8_t* cls) {
    // A length below 2 ends the walk, since a length of 0 would never move it on.
    for (size_t at = 0; at + 2 <= d.configuration.size() && d.configuration[at] >= 2; at += d.configuration[at]) {
        const uint8_t* p = d.configuration.data() + at;
        // A descriptor cut off at the end does not count: its nine bytes must all be there before
        // its class is read.
        if (p[1] == 4 && at + 9 <= d.configuration.size() && p[2] == interface && p[3] == setting) {
            *cls = p[5];
            return true;
        }
    }
    return false;
}

// Looks through the whole configuration, so an endpoint of a setting that is not selected counts
// as present too.
bool has_endpoint(const fake_device& d, uint8_t address) {
    for (size_t at = 0; at + 2 <= d.configuration.size() && d.configuration[at] >= 2; at += d.configuration[at]) {
        if (d.configuration[at + 1] == 5 && at + 7 <= d.configuration.size() && d.configuration[at + 2] == address) return true;
    }
    return false;
}

usb_answer table_function(const usb_request_block& b) {
    bool host_known = false;
    for (uint8_t h : fake_bus.hosts) host_known = host_known || h == b.host;
    if (!host_known) return fail(USB_ERR_NO_HOST);
    // Answered before the device is looked up, since this question is about the host alone.
    if (b.function == USB_FN_HOST_INFO) return {USB_OK, 1, 2, 0};
    fake_device* d = fake_find(b.host, b.address);
    if (d == nullptr) return fail(USB_ERR_NO_DEVICE);
    switch (b.function) {
    // One word carries both the configuration value and the flags: a device in configuration 2
    // without flags answers 0002h.
    case USB_FN_DEVICE_STATUS: return {USB_OK, static_cast<uint16_t>(d->configuration_value | d->status_flags), 0, 0};
    case USB_FN_DEVICE_CLASS: return {USB_OK, d->device_class, 0x11, 0};
    case USB_FN_DEVICE_IDS: return {USB_OK, d->vendor, d->product, 0};
    case USB_FN_INTERFACE: {
        uint8_t cls = 0;
        // This error is how a caller that counts interfaces or settings upwards learns that it has
        // passed the end.
        if (!table_has(*d, b.interface, b.setting, &cls)) return fail(USB_ERR_NO_INTERFACE);
        return {USB_OK, cls, 0, 0};
    }
    default: return fail(USB_ERR_BAD_FUNCTION);
    }
}

usb_answer data_in(seg_off buffer, uint16_t asked, const std::vector<uint8_t>& bytes) {
    // The shorter of the two decides: an ID of 29 bytes gives 8 when 8 are asked and 29 when 1022
    // are asked.
    const uint16_t n = static_cast<uint16_t>(bytes.size() < asked ? bytes.size() : asked);
    // Checked for the bytes really moved and not for those asked, so a generous length is no fault
    // as long as the answer fits.
    uint8_t* to = resolve(buffer, n);
    if (to == nullptr && n != 0) return fail(USB_ERR_BAD_TRANSFER);
    if (n != 0) memcpy(to, bytes.data(), n);
    return {USB_OK, 0, n, 0};
}

usb_answer control(const usb_transfer_block& b, fake_device& d) {
    const uint8_t type = b.setup[0], request = b.setup[1];
    // The words of a setup packet are stored low byte first: 00h 02h is 0200h.
    const uint16_t value = static_cast<uint16_t>(b.setup[2] | b.setup[3] << 8);
    const uint16_t index = static_cast<uint16_t>(b.setup[4] | b.setup[5] << 8);
    const uint16_t length = static_cast<uint16_t>(b.setup[6] | b.setup[7] << 8);
    // Logged before any refusal, so the tests also see requests that stall or go to a printer that
    // is gone.
    fake_bus.requests.push_back(hex(type, 2) + " " + hex(request, 2) + " " + hex(value, 4) + " " + hex(index, 4) + " " +
                                hex(length, 4));
    // Each control request must bring a time-out of its own, from 1 to CONTROL_TIME_OUT_MS. A
    // wrong one is noted, and the request is still carried out.
    if (b.time_out_ms == 0 || b.time_out_ms > CONTROL_TIME_OUT_MS) fake_bus.faults.push_back("a control request without its time-out");
    if (d.gone) return fail(USB_ERR_NO_RESPONSE);
    uint8_t cls = 0;
    // The interface in wIndex's low byte (high byte for GET_DEVICE_ID) exists, in the setting it has.
    const auto known = [&](uint8_t interface) { return interface < 16 && table_has(d, interface, d.settings[interface], &cls); };
    if (type == 0x80 && request == 6 && value >> 8 == 2) {
        // There is one configuration, at index 0; a request for any other index stalls, and this
        // ends a search by index.
        if ((value & 0xFF) != 0) return fail(USB_ERR_STALLED);
        return data_in({b.buffer_offset, b.buffer_segment}, length, d.configuration);
    }
    if (type == 0xA1 && request == 0) {
        const uint8_t interface = static_cast<uint8_t>(index >> 8);
        // The low byte of wIndex has to name the setting now selected, so a driver that skipped
        // SET_INTERFACE or sent 0 gets a stall.
        if (!known(interface) || (index & 0xFF) != d.settings[interface] || d.device_id.empty()) return fail(USB_ERR_STALLED);
        return data_in({b.buffer_offset, b.buffer_segment}, length, d.device_id);
    }
    if (type == 0xA1 && request == 1 && index < 256 && known(static_cast<uint8_t>(index))) {
        if (d.port_status_stalls) return fail(USB_ERR_STALLED);
        return data_in({b.buffer_offset, b.buffer_segment}, length, {d.port_status});
    }
    if (type == 0x23 && request == 2 && index < 256 && known(static_cast<uint8_t>(index)) && length == 0) {
        // Answers not yet read are lost in a soft reset and both toggles restart. Halts stay, and
        // so does the remaining room for data.
        d.answers.clear();
        d.out_toggle = d.in_toggle = 0;
        return {USB_OK, 0, 0, 0};
    }
    // The endpoint is named with its direction bit, and only that pipe's halt and toggle are
    // reset. The other direction keeps its state.
    if (type == 0x02 && request == 1 && value == 0 && length == 0 && index < 256 && has_endpoint(d, static_cast<uint8_t>(index))) {
        const bool in = (index & USB_ENDPOINT_IN) != 0;
        (in ? d.in_halted : d.out_halted) = false;
        (in ? d.in_toggle : d.out_toggle) = 0;
        return {USB_OK, 0, 0, 0};
    }
    if (type == 0x01 && request == 11 && length == 0) {
        if (d.set_interface_stalls || index >= 16 || !table_has(d, static_cast<uint8_t>(index), static_cast<uint8_t>(value), &cls)) return fail(USB_ERR_STALLED);
        d.settings[index] = static_cast<uint8_t>(value);
        // Selecting a setting restarts the toggles, even when it is the one already in use.
        d.out_toggle = d.in_toggle = 0;
        return {USB_OK, 0, 0, 0};
    }
    // A device answers a request it does not know with a stall, and so does this one.
    return fail(USB_ERR_STALLED);
}

usb_answer bulk(const usb_transfer_block& b, fake_device& d) {
    const bool in = (b.endpoint & USB_ENDPOINT_IN) != 0;
    fake_bus.requests.push_back(std::string(in ? "IN " : "OUT ") + hex(b.endpoint, 2) + " " + std::to_string(b.buffer_length));
    if (d.gone) return fail(USB_ERR_NO_RESPONSE);
    // Such a block is refused by the driver itself, before the device sees a packet.
    if (b.packet_size == 0 || b.packet_size > 64 || b.toggle > 1) return fail(USB_ERR_BAD_TRANSFER);
    if (!has_endpoint(d, b.endpoint)) fake_bus.faults.push_back("a bulk transfer on endpoint " + hex(b.endpoint, 2) + ", which the device has not");
    // A reference into the device, so the toggle lives on from one transfer to the next, as the
    // caller's copy has to.
    uint8_t& toggle = in ? d.in_toggle : d.out_toggle;
    // Noted only: the transfer goes on with the device's toggle, which also goes back to the
    // caller.
    if (b.toggle != toggle) fake_bus.faults.push_back(std::string(in ? "IN" : "OUT") + " toggle out of step");
    bool& halted = in ? d.in_halted : d.out_halted;
    // Once halted, a pipe stalls each transfer until the halt is cleared by the control request
    // for its endpoint.
    if (halted) return {USB_ERR_STALLED, 0, 0, toggle};
    // The whole buffer must be valid here, also when fewer bytes arrive in the end.
    uint8_t* data = resolve({b.buffer_offset, b.buffer_segment}, b.buffer_length);
    if (data == nullptr && b.buffer_length != 0) return fail(USB_ERR_BAD_TRANSFER);
    uint16_t moved = 0;
    // A time-out of 0 in the block means the driver's default.
    const uint16_t time_out = b.time_out_ms != 0 ? b.time_out_ms : USB_TRANSFER_TIME_OUT_MS;
    if (!in) {
        if (d.out_stalls) {
            halted = true;
            return {USB_ERR_STALLED, 0, 0, toggle};
        }
        while (moved < b.buffer_length) {
            const uint16_t packet = static_cast<uint16_t>(b.buffer_length - moved < b.packet_size ? b.buffer_length - moved : b.packet_size);
            // A packet is taken whole or not at all: with room for 130 bytes, two packets of 64 go
            // through and the remaining 2 bytes of room stay unused.
            if (d.out_room < packet) {
                fake_bus.time_out_ms_total += time_out;
                fake_bus.clock_ms += time_out;
                // The packets taken before the time-out are reported with it, together with the
                // toggle they led to.
                return {USB_ERR_TIMED_OUT, 0, moved, toggle};
            }
            d.received.insert(d.received.end(), data + moved, data + moved + packet);
            d.out_room -= packet;
            moved = static_cast<uint16_t>(moved + packet);
            toggle ^= 1;
        }
        return {USB_OK, 0, moved, toggle};
    }
    if (d.in_stalls) {
        halted = true;
        return {USB_ERR_STALLED, 0, 0, toggle};
    }
    uint32_t waited_ms = 0;
    while (moved < b.buffer_length) {
        // The time-out covers the whole transfer and not each packet. At 600 ms a packet, a limit
        // of 1000 ms lets one through and refuses the second, as 1200 is too late.
        if (d.answers.empty() || waited_ms + d.in_packet_ms > time_out) {
            fake_bus.time_out_ms_total += time_out;
            // Only the rest is added, because the packets that arrived have already moved the
            // clock. The transfer thus takes exactly its time-out.
            fake_bus.clock_ms += time_out - waited_ms;
            return {USB_ERR_TIMED_OUT, 0, moved, toggle};
        }
        waited_ms += d.in_packet_ms;
        fake_bus.clock_ms += d.in_packet_ms;
        std::vector<uint8_t>& answer = d.answers.front();
        const size_t packet = answer.size() < b.packet_size ? answer.size() : b.packet_size;
        // A device sends its packet whatever room is left. 64 bytes for the last 36 of a buffer
        // are lost as a data error, so callers must ask for whole packets.
        if (packet > static_cast<size_t>(b.buffer_length - moved)) {
            fake_bus.faults.push_back("a packet of " + std::to_string(packet) + " bytes for a room of " +
                                      std::to_string(b.buffer_length - moved) + " (babble)");
            return {USB_ERR_DATA, 0, moved, toggle};
        }
        if (packet != 0) memcpy(data + moved, answer.data(), packet);
        answer.erase(answer.begin(), answer.begin() + static_cast<long>(packet));
        moved = static_cast<uint16_t>(moved + packet);
        toggle ^= 1;
        // An answer that ends on a whole packet stays as an empty one: its zero-length packet.
        if (answer.empty() && packet < b.packet_size) d.answers.pop_front();
        // A packet shorter than the full size ends the transfer, an empty one included. The answer
        // is still USB_OK, and only the count shows that fewer bytes came.
        if (packet < b.packet_size) break;
    }
    return {USB_OK, 0, moved, toggle};
}

}  // namespace

// The packet size is stored low byte first: 1840h becomes 40h 18h.
std::vector<uint8_t> endpoint_bytes(uint8_t address, uint8_t attributes, uint16_t packet) {
    return {7, 5, address, attributes, static_cast<uint8_t>(packet), static_cast<uint8_t>(packet >> 8), 0};
}

// The endpoint descriptors follow their interface directly, and their number is taken from the
// list, so the two agree.
std::vector<uint8_t> interface_bytes(uint8_t number, uint8_t setting, uint8_t cls, uint8_t protocol,
                                          const std::vector<std::vector<uint8_t>>& endpoints) {
    std::vector<uint8_t> d{9, 4, number, setting, static_cast<uint8_t>(endpoints.size()), cls, 1, protocol, 0};
    for (const auto& e : endpoints) d.insert(d.end(), e.begin(), e.end());
    return d;
}

std::vector<uint8_t> configuration_bytes(const std::vector<std::vector<uint8_t>>& interfaces, uint8_t value) {
    std::vector<uint8_t> d{9, 2, 0, 0, 0, value, 0, 0xC0, 1};
    for (const auto& i : interfaces) d.insert(d.end(), i.begin(), i.end());
    // The total length is known only once the interfaces are appended. With one two-way printer it
    // is 32, stored as 20h 00h.
    d[2] = static_cast<uint8_t>(d.size());
    d[3] = static_cast<uint8_t>(d.size() >> 8);
    d[4] = static_cast<uint8_t>(interfaces.size());
    return d;
}

std::vector<uint8_t> printer_interface(uint8_t number, uint8_t protocol, uint16_t packet, uint8_t setting) {
    std::vector<std::vector<uint8_t>> endpoints{endpoint_bytes(0x01, 2, packet)};
    // Only protocol 2 gets an IN endpoint; for any other number the interface can only be written
    // to.
    if (protocol == 2) endpoints.push_back(endpoint_bytes(0x82, 2, packet));
    return interface_bytes(number, setting, 7, protocol, endpoints);
}

// Keeps the address of the vector's data, so the vector must keep its size and stay alive until
// the call has been answered.
seg_off fake_caller_buffer(std::vector<uint8_t>& bytes) {
    caller_regions.push_back({bytes.data(), bytes.size()});
    return {0, static_cast<uint16_t>(CALLER_SEGMENTS + caller_regions.size() - 1)};
}

// The segments start again from their bases, so far pointers made before the reset are void. The
// port records are not touched; tests clear them on their own.
void fake_bus_reset() {
    fake_bus = fake_bus_state{};
    caller_regions.clear();
    own_objects.clear();
}

// The pointer leads into the device vector and becomes invalid when devices are added or replaced.
fake_device* fake_find(uint8_t host, uint8_t address) {
    for (fake_device& d : fake_bus.devices) {
        if (d.host == host && d.address == address) return &d;
    }
    return nullptr;
}

usb_answer usb_gate_call(const void* request_block) {
    usb_transfer_block b;
    memcpy(&b, request_block, sizeof b);
    // The function number decides which of the two block layouts the caller passed, so the bytes
    // are copied a second time in the other layout.
    if (b.function != USB_FN_CONTROL_TRANSFER && b.function != USB_FN_BULK_TRANSFER) {
        usb_request_block r;
        memcpy(&r, request_block, sizeof r);
        return table_function(r);
    }
    // Plays a host driver that has the table functions but no transfers, which it reports as an
    // unknown function.
    if (!fake_bus.has_transfers) return fail(USB_ERR_BAD_FUNCTION);
    bool host_known = false;
    for (uint8_t h : fake_bus.hosts) host_known = host_known || h == b.host;
    if (!host_known) return fail(USB_ERR_NO_HOST);
    fake_device* d = fake_find(b.host, b.address);
    if (d == nullptr) return fail(USB_ERR_NO_DEVICE);
    usb_answer a = b.function == USB_FN_CONTROL_TRANSFER ? control(b, *d) : bulk(b, *d);
    // Applied after the transfer, to failed ones as well, so the bytes moved are right and only
    // the reported count is wrong.
    a.cx = static_cast<uint16_t>(a.cx + fake_bus.cx_overstated);
    return a;
}

bool usb_gate_driver_present() { return fake_bus.driver_present; }

// Whole ticks only: time short of the next tick does not show, and the count wraps at 16 bits.
uint16_t usb_gate_ticks() { return static_cast<uint16_t>(fake_bus.clock_ms / MS_PER_TICK); }

// Each call adds an entry, even for an object seen before, so earlier far pointers stay valid
// until the reset.
seg_off usb_gate_far(const void* own) {
    own_objects.push_back(own);
    return {0, static_cast<uint16_t>(OWN_SEGMENTS + own_objects.size() - 1)};
}

// Goes through the same check as the transfers, so bytes copied past the end of a caller's buffer
// are noted as a fault and not written.
void usb_gate_copy_out(seg_off to, const void* from, uint16_t length) {
    uint8_t* p = resolve(to, length);
    if (p != nullptr) memcpy(p, from, length);
}
