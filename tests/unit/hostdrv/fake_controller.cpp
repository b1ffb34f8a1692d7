// The scripted host controller: each control transfer is decoded and answered by the device that
// holds the address, as a device and a hub do; anything a real bus would not allow is noted.
#include "tests/unit/hostdrv/fake_controller.h"

#include <cstring>
#include <functional>

#include "hostdrv/answers.h"
#include "hostdrv/transfer_answers.h"

namespace {

// Plays the bus for the enumerator: requests come in through FAKE_OPS and FAKE_TRANSFERS, and
// host.controller leads back to the device tree. transfer() checks the form of a request and
// passes it to control(), which finds the addressed device with answering(), answers standard
// requests itself and hands class requests to hub_request(). Resets, SET_ADDRESS and
// SET_CONFIGURATION change the fields of the fake devices, and later answers depend on them.
// Breaches of bus rules go into `faults` and do not stop the run, so a test has to look there.
void each_device(std::vector<std::unique_ptr<fake_device>>& ports, const std::function<void(fake_device&)>& f) {
    for (auto& d : ports) {
        if (!d) continue;
        f(*d);
        each_device(d->ports, f);
    }
}

// The device that answers `address`: for 0, the one enabled device still without an address.
fake_device* answering(fake_controller& c, uint8_t address) {
    fake_device* found = nullptr;
    int count = 0;
    each_device(c.root, [&](fake_device& d) {
        // A device answers only while every hub above it is enabled, which holds in these trees.
        if (d.enabled && d.address == address) {
            found = &d;
            ++count;
        }
    });
    // Typically two devices at address 0: a port was reset before the device on an earlier port
    // had been given its address or been disabled.
    if (count > 1) c.faults.push_back("two devices answer address " + std::to_string(address));
    return found;
}

std::vector<uint8_t> configuration_bytes(const fake_device& d, uint8_t index) {
    // Index 0 is the device's own configuration and index 1 is more_configurations[0]. An index
    // past the list would give the first again, but control() stalls on it before coming here.
    const bool first = index == 0 || index > d.more_configurations.size();
    const uint8_t value = first ? d.configuration_value : d.more_configurations[index - 1].first;
    const std::vector<fake_setting>& settings = first ? d.settings : d.more_configurations[index - 1].second;
    std::vector<uint8_t> b = {9, 2, 0, 0, 0, value, 0, d.attributes, d.max_power};
    uint8_t interfaces = 0;
    for (const fake_setting& s : settings) {
        // Alternate settings share one interface: settings 0, 1 and 2 of interface 1 raise the
        // count by one, not three.
        if (s.setting == 0) ++interfaces;
        b.insert(b.end(), {9, 4, s.interface, s.setting, 0, s.cls, s.subclass, s.protocol, 0});
        for (uint16_t i = 0; i < d.padding; i += 7) b.insert(b.end(), {7, 5, 0x81, 3, 8, 0, 10});
    }
    // The total length is known only now, so its two bytes are filled in last, low byte first: 641
    // bytes (0281h) become 81h, 02h.
    b[2] = static_cast<uint8_t>(b.size());
    b[3] = static_cast<uint8_t>(b.size() >> 8);
    b[4] = interfaces;
    return b;
}

std::vector<uint8_t> device_bytes(const fake_device& d) {
    return {18, 1, static_cast<uint8_t>(d.bcd_usb), static_cast<uint8_t>(d.bcd_usb >> 8), d.cls, d.subclass,
            d.protocol, d.max_packet_0, static_cast<uint8_t>(d.vendor), static_cast<uint8_t>(d.vendor >> 8),
            static_cast<uint8_t>(d.product), static_cast<uint8_t>(d.product >> 8), 0, 1, 0, 0, 0,
            static_cast<uint8_t>(1 + d.more_configurations.size())};
}

uint16_t send(const std::vector<uint8_t>& bytes, const usb_setup& s, void* data, uint16_t* done) {
    // The shorter of the two lengths wins, as on a real bus: with 8 bytes asked for, the 18-byte
    // device descriptor is cut to 8. This also keeps the copy within the length the host asked
    // for.
    const uint16_t n = static_cast<uint16_t>(bytes.size() < s.length ? bytes.size() : s.length);
    std::memcpy(data, bytes.data(), n);
    *done = n;
    return TRANSFER_OK;
}

// For a request that a device refuses, as opposed to ERROR_TIMED_OUT for an address where nobody
// answers.
constexpr uint16_t STALL = TRANSFER_STATUS | 0x40;

uint16_t hub_request(fake_controller& c, fake_device& hub, const usb_setup& s, void* data, uint16_t* done) {
    const uint8_t n = static_cast<uint8_t>(s.index);
    if (s.request == GET_DESCRIPTOR && s.request_type == (REQUEST_IN | TYPE_CLASS_DEVICE)) {
        // The 50 is the power-on delay in units of 2 ms, so this hub asks for 100 ms before its
        // ports are used.
        return send({9, 0x29, static_cast<uint8_t>(hub.ports.size()), 0, 0, 50, 100, 0, 0xFF}, s, data, done);
    }
    // A nonzero recipient means a port request. The range check has to come before hub.port(n),
    // which indexes ports[n - 1] and would run outside the list for 0 or for a number past the
    // last port.
    if (s.request_type & 0x03) {
        if (n == 0 || n > hub.ports.size()) return STALL;
    }
    fake_device* child = s.request_type & 0x03 ? hub.port(n) : nullptr;
    if (s.request == SET_FEATURE && s.value == PORT_POWER) {
        hub.powered = true;
        return TRANSFER_OK;
    }
    if (s.request == SET_FEATURE && s.value == PORT_RESET) {
        if (!hub.powered) c.faults.push_back("port reset before port power");
        // Resetting an empty port succeeds and changes nothing. With a device there, it answers at
        // address 0 from now on, and the reset change stays set until the host clears it.
        if (child) {
            child->enabled = true;
            child->address = 0;
            child->reset_change = true;
        }
        return TRANSFER_OK;
    }
    if (s.request == CLEAR_FEATURE) {
        // Feature 1 is the port's enable bit; clearing it silences the device, which frees address
        // 0 after a failure.
        if (s.value == 1 && child) child->enabled = false;
        if (s.value == C_PORT_RESET && child) child->reset_change = false;
        return TRANSFER_OK;
    }
    if (s.request == GET_STATUS) {
        uint16_t status = 0x0100, change = 0;
        // `child` is null for an empty port and for a status request to the hub itself; both get
        // the base value without a connection.
        if (child) {
            status |= PORT_STATUS_CONNECTION;
            if (child->enabled) status |= PORT_STATUS_ENABLE;
            if (child->low_speed) status |= PORT_STATUS_LOW_SPEED;
            if (child->reset_change) change |= PORT_CHANGE_RESET;
        }
        return send({static_cast<uint8_t>(status), static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(change),
                     static_cast<uint8_t>(change >> 8)},
                    s, data, done);
    }
    return STALL;
}

uint16_t control(usb_host& host, const usb_endpoint& e, const usb_setup& s, void* data, uint16_t* done) {
    fake_controller& c = *static_cast<fake_controller*>(host.controller);
    *done = 0;
    fake_device* d = answering(c, e.address);
    if (d == nullptr) return ERROR_TIMED_OUT;
    if (e.low_speed != d->low_speed) c.faults.push_back("a transfer at the wrong speed");
    if (e.max_packet > d->max_packet_0) c.faults.push_back("packets larger than endpoint 0 takes");
    // Comes before the request has any effect: a SET_ADDRESS that is to fail leaves the device at
    // address 0. It also precedes the split into class and standard requests, so a hub descriptor
    // can fail here too.
    if (s.request == d->fail_request && (s.request != GET_DESCRIPTOR || s.value >> 8 == d->fail_descriptor)) {
        return d->fail_result;
    }
    if ((s.request_type & 0x60) == TYPE_CLASS_DEVICE) {
        if (!d->is_hub()) return STALL;
        if (!d->configured) c.faults.push_back("a hub request before SET_CONFIGURATION");
        return hub_request(c, *d, s, data, done);
    }
    switch (s.request) {
    case GET_DESCRIPTOR:
        if (s.value >> 8 == DESCRIPTOR_DEVICE) return send(device_bytes(*d), s, data, done);
        if (s.value >> 8 == DESCRIPTOR_CONFIGURATION) {
            if ((s.value & 0xFF) > d->more_configurations.size()) return STALL;
            return send(configuration_bytes(*d, static_cast<uint8_t>(s.value)), s, data, done);
        }
        return STALL;
    case SET_ADDRESS:
        // Takes effect at once, so the next transfer must use the new address, and address 0 is
        // free for the next port.
        d->address = static_cast<uint8_t>(s.value);
        return TRANSFER_OK;
    case SET_CONFIGURATION:
        // Only values that one of the device's configurations carries are accepted; others stall
        // and leave `configured` as it was.
        if (s.value != d->configuration_value) {
            bool known = false;
            for (const auto& c : d->more_configurations) known = known || c.first == s.value;
            if (!known) return STALL;
        }
        d->configured = static_cast<uint8_t>(s.value);
        return TRANSFER_OK;
    case GET_STATUS:
        return send({static_cast<uint8_t>(d->status), static_cast<uint8_t>(d->status >> 8)}, s, data, done);
    default: return STALL;
    }
}

fake_device* root_device(usb_host& host, uint8_t port) {
    fake_controller& c = *static_cast<fake_controller*>(host.controller);
    // Root ports count from 0 here. A number past the end and an empty port both give null, which
    // the callers take as nothing connected.
    return port < c.root.size() ? c.root[port].get() : nullptr;
}

int connected(usb_host& host, uint8_t port) { return root_device(host, port) != nullptr; }

uint16_t reset_root_port(usb_host& host, uint8_t port, uint8_t* low_speed) {
    fake_device* d = root_device(host, port);
    if (d == nullptr) return ERROR_PORT_NOT_ENABLED;
    d->enabled = true;
    d->address = 0;
    *low_speed = d->low_speed;
    return TRANSFER_OK;
}

void disable_root_port(usb_host& host, uint8_t port) {
    if (fake_device* d = root_device(host, port)) d->enabled = false;
}

void wait_ms(usb_host& host, uint16_t ms) { static_cast<fake_controller*>(host.controller)->waited_ms += ms; }

uint16_t transfer(usb_host& host, usb_transfer_request& r) {
    fake_controller& c = *static_cast<fake_controller*>(host.controller);
    r.done = 0;
    if (!r.shape.control) {
        c.faults.push_back("a bulk transfer while enumerating");
        return STALL;
    }
    // Enumeration reads into the driver's own memory, so data.own must be set whenever data is to
    // move; control() writes through that pointer.
    if (r.data.own == nullptr && r.setup.length != 0) c.faults.push_back("the enumeration's data outside its own memory");
    if (r.shape.length != r.setup.length || r.shape.in != ((r.setup.request_type & REQUEST_IN) != 0)) {
        c.faults.push_back("a transfer whose shape is not its setup packet's");
    }
    usb_endpoint e = r.endpoint;
    // The packet size the transfer would really use replaces the endpoint's, so that control()
    // checks this one against the device's limit.
    e.max_packet = static_cast<uint8_t>(r.shape.packet_size);
    return control(host, e, r.setup, r.data.own, &r.done);
}

const usb_host_ops FAKE_OPS = {connected, reset_root_port, disable_root_port, wait_ms};
const usb_transfer_ops FAKE_TRANSFERS = {transfer};

}  // namespace

std::unique_ptr<fake_device> make_device(uint16_t vendor, uint8_t cls, std::vector<fake_setting> settings) {
    auto d = std::make_unique<fake_device>();
    d->vendor = vendor;
    d->cls = cls;
    d->settings = std::move(settings);
    return d;
}

std::unique_ptr<fake_device> make_hub(uint8_t ports) {
    auto d = make_device(0x0409, 9, {{0, 0, 9, 0, 0}});
    d->ports.resize(ports);
    d->max_packet_0 = 64;
    d->status = 0x0001;
    // E0h marks the hub self-powered and capable of remote wake-up, in line with the status above
    // and the maximum power of 0 below.
    d->attributes = 0xE0;
    d->max_power = 0;
    return d;
}

usb_host fake_host(fake_controller& c) {
    // The host keeps a pointer to `c`, which must outlive it. The port count is fixed here, so
    // ports added to the tree later are not seen.
    return usb_host{&FAKE_OPS, &FAKE_TRANSFERS, &c, 0, static_cast<uint8_t>(c.root.size()), 0};
}

const uint8_t* fake_caller_memory = nullptr;
usb_host* fake_transfer_host = nullptr;

usb_host* answers_transfer_host(uint8_t index) { return index == 0 ? fake_transfer_host : nullptr; }

// The caller's memory of an INT 14h call: the test's block, by offset; the segment is not used.
void answers_copy_in(void* dest, seg_off from, uint16_t length) {
    std::memcpy(dest, fake_caller_memory + from.off, length);
}
void answers_copy_out(seg_off, const void*, uint16_t) {}
