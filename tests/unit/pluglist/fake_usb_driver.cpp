// The scripted USB host driver: answers from fake_usb and records every request block.
#include "tests/unit/pluglist/fake_usb_driver.h"

#include <algorithm>
#include <cstring>

#include "tests/unit/fakes/fake_platform.h"

// Plays the USB host driver from data. A test fills usb with hosts, devices and interfaces; the
// caller fills driver_request, and usb_driver_call finds the answer by host, then address, then
// function.
fake_usb usb;
usb_request_block driver_request;

namespace {
constexpr usb_registers MISSING{1, 0, 0, 0};

// Clears AX, so a scripted host info or device status cannot signal failure. Answers returned
// without it keep the AX the test gave them.
usb_registers ok(usb_registers r) {
    r.ax = 0;
    return r;
}
}  // namespace

void fake_usb_reset() {
    usb = fake_usb();
    std::memset(&driver_request, 0, sizeof driver_request);
}

int16_t usb_driver_answers() { return usb.installed ? 1 : 0; }

usb_registers usb_driver_call() {
    const usb_request_block& rq = driver_request;
    // Recorded before any lookup, so requests that fail are listed too.
    usb.calls.push_back(rq);
    // Answered before the host lookup, so it works with no hosts scripted.
    if (rq.function == USB_FN_NOTIFY_TABLE) {
        auto it = fake.far_pointers.find(rq.buffer_offset);
        if (it != fake.far_pointers.end()) {
            const auto* bytes = static_cast<const uint8_t*>(it->second);
            // Must run before the copy below fills the buffer.
            usb.table_buffer_was_clear =
                std::all_of(bytes, bytes + rq.buffer_length, [](uint8_t b) { return b == 0; });
        }
        if (it != fake.far_pointers.end() && !usb.table.empty())
            std::memcpy(const_cast<void*>(it->second), usb.table.data(),
                        std::min<size_t>(usb.table.size(), rq.buffer_length));
        return {0, 0, 0, 0};
    }
    auto host = usb.hosts.find(rq.host);
    if (host == usb.hosts.end()) return MISSING;
    if (rq.function == USB_FN_HOST_INFO) return ok(host->second.info);
    if (rq.function == USB_FN_HOST_PCI_IDS) return host->second.pci;
    auto device = host->second.devices.find(rq.address);
    if (device == host->second.devices.end()) return MISSING;
    const fake_device& d = device->second;
    switch (rq.function) {
    case USB_FN_DEVICE_STATUS: return ok(d.status);
    case USB_FN_DEVICE_IDS: return d.ids;
    case USB_FN_DEVICE_CLASS: return d.classes;
    case USB_FN_DEVICE_HUB: return d.hub;
    case USB_FN_DEVICE_POWER: return d.power;
    case USB_FN_INTERFACE: {
        // Each alternate setting is an entry of its own; one not scripted counts as missing.
        auto it = d.interfaces.find({rq.interface, rq.setting});
        if (it == d.interfaces.end()) return MISSING;
        return {0, it->second.first, it->second.second, 0};
    }
    default: return MISSING;
    }
}
