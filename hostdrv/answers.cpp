// The driver's INT 14h: the installation check and the function calls of the USB host driver
// interface, answered from the bus table that the load filled.
#include "hostdrv/answers.h"

#include "frame/platform/sections.h"
#include "hostdrv/bus_table.h"
#include "hostdrv/transfer_answers.h"
#include "pluglist/usb_driver.h"

namespace {


RESIDENT_CODE uint16_t word(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }

RESIDENT_CODE void answer(driver_registers& r, uint16_t bx, uint16_t cx, uint16_t dx) {
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
}

RESIDENT_CODE uint16_t device_status(const device_record& d) {
    uint16_t bx = d.configuration;
    if (d.flags & DEVICE_WAKEUP_ENABLED) bx |= USB_DEV_WAKEUP_ENABLED;
    if (d.flags & DEVICE_WAKEUP_CAPABLE) bx |= USB_DEV_WAKEUP_CAPABLE;
    if (d.flags & DEVICE_FAILED) bx |= USB_DEV_RESET_FAILED;
    return bx;
}

RESIDENT_CODE void interface_function(const usb_request_block& block, const device_record& d, driver_registers& r) {
    for (uint8_t i = 0; i < d.setting_count; ++i) {
        const setting_record& s = bus->settings[d.first_setting + i];
        if (s.interface != block.interface || s.setting != block.setting) continue;
        uint16_t cx = s.protocol;
        if (s.flags & SETTING_ACTIVE) cx |= USB_IF_ACTIVE;
        if (s.flags & SETTING_OWNED) cx |= USB_IF_OWNED;
        answer(r, word(s.subclass, s.cls), cx, 0);
        return;
    }
    // A device that failed before its configuration was read still has the row a lister shows
    // its failure in: interface 0, setting 0, class codes 0, neither active nor owned.
    const bool failed_unread = (d.flags & DEVICE_FAILED) && d.setting_count == 0;
    if (failed_unread && block.interface == 0 && block.setting == 0) return;
    r.ax = USB_ERR_NO_INTERFACE;
}

RESIDENT_CODE void device_function(const usb_request_block& block, driver_registers& r) {
    const device_record* d = find_device(block.host, block.address);
    if (d == nullptr) {
        r.ax = USB_ERR_NO_DEVICE;
        return;
    }
    switch (block.function) {
    case USB_FN_DEVICE_STATUS: answer(r, device_status(*d), d->error_stage, d->error_code); break;
    case USB_FN_DEVICE_IDS: answer(r, d->vendor, d->product, 0); break;
    case USB_FN_DEVICE_CLASS:
        answer(r, word(d->subclass, d->cls), word(d->usb_version, d->protocol), d->flags & DEVICE_LOW_SPEED);
        break;
    case USB_FN_DEVICE_HUB:
        answer(r, word(d->hub_address == USB_NO_HUB ? 0 : d->hub_port, d->hub_address), 0, 0);
        break;
    case USB_FN_DEVICE_POWER: answer(r, d->power_ma, (d->flags & DEVICE_SELF_POWERED) ? 1 : 0, 0); break;
    default: interface_function(block, *d, r); break;
    }
}

// No program can register with this driver, so its table has no entry in use: zeros, cut to
// the buffer's length.
RESIDENT_CODE void table_function(const usb_request_block& block, driver_registers& r) {
    if (block.host != USB_ALL_HOSTS) {
        r.ax = USB_ERR_NO_HOST;
        return;
    }
    RESIDENT_CONST static const uint8_t zero = 0;
    const uint16_t length = block.buffer_length < USB_NOTIFY_TABLE_SIZE ? block.buffer_length : USB_NOTIFY_TABLE_SIZE;
    for (uint16_t at = 0; at < length; ++at) {
        answers_copy_out(seg_off{static_cast<uint16_t>(block.buffer_offset + at), block.buffer_segment}, &zero, 1);
    }
    r.cx = length;
    if (length < USB_NOTIFY_TABLE_SIZE) r.ax = USB_ERR_SHORT_BUFFER;
}

// One request block, read as the function it names reads it.
union request {
    usb_request_block table;
    usb_transfer_block transfer;
};

RESIDENT_CODE void function_call(const request& call, driver_registers& r) {
    const usb_request_block& block = call.table;
    r.ax = USB_OK;
    answer(r, 0, 0, 0);
    switch (block.function) {
    case USB_FN_HOST_INFO:
    case USB_FN_HOST_PCI_IDS: {
        if (block.host >= bus->host_count) {
            r.ax = USB_ERR_NO_HOST;
        } else {
            const host_record& h = bus->hosts[block.host];
            if (block.function == USB_FN_HOST_INFO) answer(r, h.type_and_bus, word(h.root_ports, h.irq), 0);
            else answer(r, h.pci_vendor, h.pci_device, 0);
        }
        break;
    }
    case USB_FN_DEVICE_STATUS:
    case USB_FN_DEVICE_IDS:
    case USB_FN_DEVICE_CLASS:
    case USB_FN_DEVICE_HUB:
    case USB_FN_DEVICE_POWER:
    case USB_FN_INTERFACE:
        if (block.host >= bus->host_count) r.ax = USB_ERR_NO_HOST;
        else device_function(block, r);
        break;
    case USB_FN_NOTIFY_TABLE: table_function(block, r); break;
    case USB_FN_CONTROL_TRANSFER:
    case USB_FN_BULK_TRANSFER: answer_transfer(call.transfer, r); break;
    default: r.ax = USB_ERR_BAD_FUNCTION; break;
    }
}

// The caller's request block, copied in: scratch, since one call is answered at a time and a
// transfer's call goes deep enough on the resident stack without it.
RESIDENT_SCRATCH request call;

}  // namespace

RESIDENT_CODE int answer_driver_call(driver_registers& r) {
    if (r.bx != USB_SIGNATURE_BX || r.cx != USB_SIGNATURE_CX) return 0;
    if (r.ax == USB_INSTALL_CHECK) {
        r.ax = USB_OK;
        answer(r, USB_SIGNATURE_CX, USB_SIGNATURE_BX, r.dx);
        return 1;
    }
    if (r.ax != USB_FUNCTION_CALL) return 0;
    answers_copy_in(&call, seg_off{r.dx, r.ds}, sizeof call);
    function_call(call, r);
    return 1;
}
