// The resident USB host driver stand-in: INT 14h installation check and function calls, answered
// from the loaded description with the simulated driver's conventions and error codes.
#include "frame/platform/machine.h"
#include "frame/usb_driver_interface.h"
#include "resident/resident.h"
#include "standins/description.h"
#include "standins/resident.h"

namespace {

constexpr uint16_t TABLE_SIZE = NOTIFY_ENTRY_SIZE * NOTIFY_ENTRIES;

// The fields up to the last one a function reads are copied from the caller's block.
constexpr uint16_t REQUEST_READ = __builtin_offsetof(usb_request_block, reserved_1e);

// Scratch: filled by every call.
RESIDENT_SCRATCH usb_request_block block;

RESIDENT_CODE const usb_description* description() { return description_at<usb_description>(0); }

RESIDENT_CODE uint16_t word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

// A function's answer: AX and the registers it names; every register it does not name stays 0
// (function_call clears them first), so a failure sets AX alone.
RESIDENT_CODE void answer(uint16_t bx, uint16_t cx, uint16_t dx) {
    resident_regs.bx = bx;
    resident_regs.cx = cx;
    resident_regs.dx = dx;
}

RESIDENT_CODE void fail(uint16_t ax) { resident_regs.ax = ax; }

RESIDENT_CODE void apply_patch(uint8_t mask, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    if (mask & PATCH_AX) resident_regs.ax = ax;
    if (mask & PATCH_BX) resident_regs.bx = bx;
    if (mask & PATCH_CX) resident_regs.cx = cx;
    if (mask & PATCH_DX) resident_regs.dx = dx;
}

RESIDENT_CODE const usb_host_record* find_host() {
    const usb_description* d = description();
    const usb_host_record* host = description_at<usb_host_record>(d->hosts);
    for (uint8_t i = 0; i < d->host_count; ++i, ++host) {
        if (host->index == block.host) return host;
    }
    return nullptr;
}

// The device the request block names, or nullptr with the failure already answered.
RESIDENT_CODE const usb_device_record* find_device(bool enumerating_allowed) {
    const usb_host_record* host = find_host();
    if (host == nullptr) {
        fail(USB_ERR_NO_HOST);
        return nullptr;
    }
    const usb_device_record* device = description_at<usb_device_record>(host->devices);
    for (uint16_t i = 0; i < host->device_count; ++i, ++device) {
        if (device->address != block.address) continue;
        if (!(device->flags & DEVICE_ENUMERATING) || enumerating_allowed) return device;
        fail(USB_ERR_ENUMERATING);
        return nullptr;
    }
    fail(USB_ERR_NO_DEVICE);
    return nullptr;
}

RESIDENT_CODE void host_function() {
    const usb_host_record* host = find_host();
    if (host == nullptr) {
        fail(USB_ERR_NO_HOST);
    } else if (block.function == USB_FN_HOST_INFO) {
        answer(host->type_and_bus, word(host->root_ports, host->irq), 0);
    } else {
        answer(host->pci_vendor, host->pci_device, 0);
    }
}

RESIDENT_CODE uint16_t device_status(const usb_device_record& d) {
    uint16_t bx = d.configuration;
    if (d.flags & DEVICE_ENUMERATING) bx |= USB_DEV_ENUMERATING;
    if (d.flags & DEVICE_TEST_MODE) bx |= USB_DEV_TEST_MODE;
    if (d.flags & DEVICE_WAKEUP_ENABLED) bx |= USB_DEV_WAKEUP_ENABLED;
    if (d.flags & DEVICE_WAKEUP_CAPABLE) bx |= USB_DEV_WAKEUP_CAPABLE;
    if (d.flags & DEVICE_RESET_ERROR) bx |= USB_DEV_RESET_FAILED;
    return bx;
}

RESIDENT_CODE void interface_function(const usb_device_record& d) {
    const usb_interface_record* i = description_at<usb_interface_record>(d.interfaces);
    for (uint16_t n = 0; n < d.interface_count; ++n, ++i) {
        if (i->number != block.interface) continue;
        const usb_setting_record* s = description_at<usb_setting_record>(i->settings);
        for (uint16_t m = 0; m < i->setting_count; ++m, ++s) {
            if (s->number != block.setting) continue;
            uint16_t cx = s->protocol;
            if (s->flags & SETTING_ACTIVE) cx |= USB_IF_ACTIVE;
            if (s->flags & SETTING_OWNED) cx |= USB_IF_OWNED;
            answer(word(s->subclass, s->cls), cx, 0);
            return;
        }
    }
    fail(USB_ERR_NO_INTERFACE);
}

RESIDENT_CODE void device_function() {
    const usb_device_record* d = find_device(block.function == USB_FN_DEVICE_STATUS);
    if (d == nullptr) return;
    switch (block.function) {
    case USB_FN_DEVICE_STATUS: answer(device_status(*d), d->error_stage, d->error_code); break;
    case USB_FN_DEVICE_IDS: answer(d->vendor, d->product, 0); break;
    case USB_FN_DEVICE_CLASS:
        answer(word(d->subclass, d->cls), word(d->usb_version, d->protocol), (d->flags & DEVICE_LOW_SPEED) ? 1 : 0);
        break;
    case USB_FN_DEVICE_HUB: answer(word(d->hub_port, d->hub_address), 0, 0); break;
    case USB_FN_DEVICE_POWER: answer(d->power_ma, (d->flags & DEVICE_POWER_FLAG) ? 1 : 0, 0); break;
    default: interface_function(*d); break;
    }
}

// The whole 2048-byte table, cut to the buffer's length: zeros, then the listed entries.
RESIDENT_CODE void table_function() {
    if (block.host != USB_ALL_HOSTS) {
        fail(USB_ERR_NO_HOST);
        return;
    }
    const uint16_t length = block.buffer_length < TABLE_SIZE ? block.buffer_length : TABLE_SIZE;
    // Scratch, which the load clears; nothing writes it.
    RESIDENT_SCRATCH static uint8_t zeros[NOTIFY_ENTRY_SIZE];
    for (uint16_t at = 0; at < length; at += NOTIFY_ENTRY_SIZE) {
        const uint16_t n = length - at < NOTIFY_ENTRY_SIZE ? length - at : NOTIFY_ENTRY_SIZE;
        far_copy_out(seg_off{static_cast<uint16_t>(block.buffer_offset + at), block.buffer_segment}, zeros, n);
    }
    const usb_description* d = description();
    const usb_entry_record* e = description_at<usb_entry_record>(d->entries);
    for (uint16_t i = 0; i < d->entry_count; ++i, ++e) {
        const uint16_t at = static_cast<uint16_t>(e->handle * NOTIFY_ENTRY_SIZE);
        if (at >= length) continue;
        const uint16_t n = length - at < NOTIFY_ENTRY_SIZE ? length - at : NOTIFY_ENTRY_SIZE;
        far_copy_out(seg_off{static_cast<uint16_t>(block.buffer_offset + at), block.buffer_segment}, e->bytes, n);
    }
    resident_regs.cx = length;
    if (length < TABLE_SIZE) fail(USB_ERR_SHORT_BUFFER);
}

RESIDENT_CODE bool override_matches(const usb_override_record& o) {
    return o.function == block.function && (!(o.match & MATCH_HOST) || o.host == block.host) &&
           (!(o.match & MATCH_ADDRESS) || o.address == block.address) &&
           (!(o.match & MATCH_INTERFACE) || o.interface == block.interface) &&
           (!(o.match & MATCH_SETTING) || o.setting == block.setting);
}

RESIDENT_CODE void function_call() {
    far_copy_in(&block, seg_off{resident_regs.dx, resident_regs.ds}, REQUEST_READ);
    resident_regs.ax = USB_OK;
    answer(0, 0, 0);
    switch (block.function) {
    case USB_FN_HOST_INFO:
    case USB_FN_HOST_PCI_IDS: host_function(); break;
    case USB_FN_DEVICE_STATUS:
    case USB_FN_DEVICE_IDS:
    case USB_FN_DEVICE_CLASS:
    case USB_FN_DEVICE_HUB:
    case USB_FN_DEVICE_POWER:
    case USB_FN_INTERFACE: device_function(); break;
    case USB_FN_NOTIFY_TABLE: table_function(); break;
    default: fail(USB_ERR_BAD_FUNCTION); break;
    }
    const usb_description* d = description();
    const usb_override_record* o = description_at<usb_override_record>(d->overrides);
    for (uint16_t i = 0; i < d->override_count; ++i, ++o) {
        if (override_matches(*o)) apply_patch(o->registers, o->ax, o->bx, o->cx, o->dx);
    }
}

RESIDENT_CODE void installation_check() {
    const register_patch& p = description()->install;
    resident_regs.ax = USB_OK;
    answer(USB_SIGNATURE_CX, USB_SIGNATURE_BX, resident_regs.dx);
    apply_patch(p.mask, p.ax, p.bx, p.cx, p.dx);
}

}  // namespace

RESIDENT_CODE resident_call resident_dispatch(uint8_t) {
    if (resident_regs.bx != USB_SIGNATURE_BX || resident_regs.cx != USB_SIGNATURE_CX) return resident_call_passed_on;
    if (resident_regs.ax == USB_INSTALL_CHECK) {
        installation_check();
    } else if (resident_regs.ax == USB_FUNCTION_CALL) {
        function_call();
    } else {
        return resident_call_passed_on;
    }
    return resident_call_served;
}
