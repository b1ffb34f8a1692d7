// Register answers of the simulated USB host driver's functions, computed from the bus model.
#include "pcsim/devices/usb_bus.h"

#include <bit>
#include <cstring>

namespace pcsim::devices {

namespace {

// Computes the registers of each driver call from a bus model that it only reads. usb_call picks
// an answer function from FUNCTIONS by code, the function looks up the host, device or interface
// it needs, and matching overrides then patch the registers. The input flags in the same table are
// what the machine file reader checks overrides against. No guest memory is written here: the
// answer carries a copy length, and usb_notify_table_bytes supplies the bytes.
constexpr uint16_t word(uint8_t high, uint8_t low) { return static_cast<uint16_t>((high << 8) | low); }

// BX, CX, DX and copy_length keep their zero defaults, so a refused call reports no data and asks
// for no copy.
usb_answer fail(uint16_t code) {
    usb_answer a;
    a.regs.ax = code;
    return a;
}

usb_answer ok(uint16_t bx, uint16_t cx, uint16_t dx) {
    usb_answer a;
    a.regs = {USB_OK, bx, cx, dx};
    return a;
}

// The device a per-device function names, or the AX that refuses the call.
struct device_lookup {
    // Null exactly when error is not USB_OK. It points into the bus's own vectors, so it must not
    // outlive the bus or a change to its device lists.
    const usb_device* device;
    uint16_t error;
};

// The order of the checks decides which error wins: an unknown host is reported even if the
// address is wrong too, and the enumeration state matters only once the device exists.
device_lookup find_device(const usb_bus& bus, const usb_request_block& block, bool enumerating_allowed) {
    const usb_host* host = usb_find_host(bus, block.host);
    if (host == nullptr) return {nullptr, USB_ERR_NO_HOST};
    const usb_device* device = usb_find_device(*host, block.address);
    if (device == nullptr) return {nullptr, USB_ERR_NO_DEVICE};
    if (device->enumerating && !enumerating_allowed) return {nullptr, USB_ERR_ENUMERATING};
    return {device, USB_OK};
}

// Function 2: controller type and bus in BX, IRQ in CL, root hub ports in CH.
usb_answer answer_host_info(const usb_bus& bus, const usb_request_block& block) {
    const usb_host* host = usb_find_host(bus, block.host);
    if (host == nullptr) return fail(USB_ERR_NO_HOST);
    // The mask keeps the type inside bits 0-3, so it cannot disturb the PCI flag in bit 4. An EHCI
    // controller on PCI gives 3 | 10h = 13h.
    const uint16_t bx = static_cast<uint16_t>((host->type & USB_HOST_TYPE_MASK) | (host->pci ? USB_HOST_PCI_BUS : 0));
    return ok(bx, word(host->root_ports, host->irq), 0);
}

// Function 3: PCI vendor in BX, PCI device in CX.
usb_answer answer_host_pci_ids(const usb_bus& bus, const usb_request_block& block) {
    const usb_host* host = usb_find_host(bus, block.host);
    if (host == nullptr) return fail(USB_ERR_NO_HOST);
    return ok(host->pci_vendor, host->pci_device, 0);
}

// Function 67: state bits and configuration in BX; error stage in CL and code in DX.
usb_answer answer_device_status(const usb_bus& bus, const usb_request_block& block) {
    // Passing true lets a device that is still enumerating report that state in bit 15 of BX; the
    // other device functions refuse it with USB_ERR_ENUMERATING.
    const device_lookup found = find_device(bus, block, true);
    if (found.device == nullptr) return fail(found.error);
    const usb_device& d = *found.device;
    // The configuration fills the low byte and the flags start at bit 8, so they never overlap.
    // Configuration 1 with wakeup capable and a failed reset gives 0301h.
    uint16_t bx = d.configuration;
    if (d.enumerating) bx |= USB_DEV_ENUMERATING;
    if (d.test_mode) bx |= USB_DEV_TEST_MODE;
    if (d.wakeup_enabled) bx |= USB_DEV_WAKEUP_ENABLED;
    if (d.wakeup_capable) bx |= USB_DEV_WAKEUP_CAPABLE;
    uint16_t cx = 0, dx = 0;
    // Stage and code may both be 0 in a recorded error, so bit 8 of BX is what tells a failed
    // reset from none.
    if (d.reset_error) {
        bx |= USB_DEV_RESET_FAILED;
        cx = d.reset_error->stage;
        dx = d.reset_error->code;
    }
    return ok(bx, cx, dx);
}

// Function 66: vendor in BX, product in CX.
usb_answer answer_device_ids(const usb_bus& bus, const usb_request_block& block) {
    const device_lookup found = find_device(bus, block, false);
    if (found.device == nullptr) return fail(found.error);
    return ok(found.device->vendor, found.device->product, 0);
}

// Function 65: class in BL, subclass in BH, protocol in CL, version in CH, low speed in DX bit 0.
usb_answer answer_device_class(const usb_bus& bus, const usb_request_block& block) {
    const device_lookup found = find_device(bus, block, false);
    if (found.device == nullptr) return fail(found.error);
    const usb_device& d = *found.device;
    // One hex digit per part: USB 1.1 becomes 11h and 2.0 becomes 20h, which is why each part must
    // stay within 0 to 15.
    const auto version = static_cast<uint8_t>((d.usb_major << 4) | (d.usb_minor & 0x0F));
    return ok(word(d.subclass, d.cls), word(version, d.protocol), d.low_speed ? USB_DEV_LOW_SPEED : 0);
}

// Function 33: hub address in BL, its port in BH.
usb_answer answer_device_hub(const usb_bus& bus, const usb_request_block& block) {
    const device_lookup found = find_device(bus, block, false);
    if (found.device == nullptr) return fail(found.error);
    // A device on no hub keeps the defaults, hub address FFh and port 0, and so answers BX =
    // 00FFh.
    return ok(word(found.device->hub_port, found.device->hub_address), 0, 0);
}

// Function 49: power in mA in BX, the power flag in CX bit 0.
usb_answer answer_device_power(const usb_bus& bus, const usb_request_block& block) {
    const device_lookup found = find_device(bus, block, false);
    if (found.device == nullptr) return fail(found.error);
    return ok(found.device->power_ma, found.device->power_flag ? USB_DEV_POWER_FLAG : 0, 0);
}

// Function 113: interface class in BL, subclass in BH, protocol in CL, flags in CX bits 8 and 9.
usb_answer answer_interface(const usb_bus& bus, const usb_request_block& block) {
    const device_lookup found = find_device(bus, block, false);
    if (found.device == nullptr) return fail(found.error);
    // Interface and setting must both match. A known interface without the requested setting ends
    // in the same USB_ERR_NO_INTERFACE as an unknown interface.
    for (const usb_interface& i : found.device->interfaces) {
        if (i.number != block.interface) continue;
        for (const usb_setting& s : i.settings) {
            if (s.number != block.setting) continue;
            // The protocol stays in the low byte below the flags: protocol 2, active and owned,
            // gives 0302h.
            const uint16_t cx = static_cast<uint16_t>(s.protocol | (s.active ? USB_IF_ACTIVE : 0) | (s.owned ? USB_IF_OWNED : 0));
            return ok(word(s.subclass, s.cls), cx, 0);
        }
    }
    return fail(USB_ERR_NO_INTERFACE);
}

// Function 229: the whole table goes to the buffer, cut to the buffer's length; CX tells the count.
usb_answer answer_notify_table(const usb_bus&, const usb_request_block& block) {
    // The table belongs to the whole bus, so no host is looked up; even the index of an existing
    // host is refused here.
    if (block.host != USB_ALL_HOSTS) return fail(USB_ERR_NO_HOST);
    const uint16_t length = block.buffer_length < USB_NOTIFY_TABLE_SIZE ? block.buffer_length
                                                                        : static_cast<uint16_t>(USB_NOTIFY_TABLE_SIZE);
    usb_answer a = ok(0, length, 0);
    // A short buffer still gets data, unlike the calls that end in fail(). With length 100, AX is
    // 5 while CX and copy_length are both 100, which cuts the seventh 16-byte entry after 4 bytes.
    // Length 0 gives the same error with nothing to copy.
    if (length < USB_NOTIFY_TABLE_SIZE) a.regs.ax = USB_ERR_SHORT_BUFFER;
    a.copy_length = length;
    return a;
}

using function_answer = usb_answer (*)(const usb_bus&, const usb_request_block&);

struct function_entry {
    uint8_t code;
    function_answer answer;
    usb_function_inputs inputs;
};

// A new function needs one row here. The flags stand in the order host, address, interface and
// setting, buffer; a flag left false makes the machine file reader refuse an override that names
// that input.
constexpr function_entry FUNCTIONS[] = {
    {USB_FN_HOST_INFO, answer_host_info, {true, false, false, false}},
    {USB_FN_HOST_PCI_IDS, answer_host_pci_ids, {true, false, false, false}},
    {USB_FN_DEVICE_STATUS, answer_device_status, {true, true, false, false}},
    {USB_FN_DEVICE_IDS, answer_device_ids, {true, true, false, false}},
    {USB_FN_DEVICE_CLASS, answer_device_class, {true, true, false, false}},
    {USB_FN_DEVICE_HUB, answer_device_hub, {true, true, false, false}},
    {USB_FN_DEVICE_POWER, answer_device_power, {true, true, false, false}},
    {USB_FN_INTERFACE, answer_interface, {true, true, true, false}},
    {USB_FN_NOTIFY_TABLE, answer_notify_table, {false, false, false, true}},
};

const function_entry* find_function(uint8_t code) {
    for (const function_entry& f : FUNCTIONS) {
        if (f.code == code) return &f;
    }
    return nullptr;
}

// An unset input matches any value, so an override with host 0 and no address applies to every
// address on host 0. The function code has no such wildcard.
bool override_matches(const usb_override& o, const usb_request_block& block) {
    return o.function == block.function && (!o.host || *o.host == block.host) &&
           (!o.address || *o.address == block.address) && (!o.interface || *o.interface == block.interface) &&
           (!o.setting || *o.setting == block.setting);
}

}  // namespace

// An unknown code reports all inputs as used, which lets an override for such a code name any of
// them.
usb_function_inputs usb_inputs_of(uint8_t function) {
    const function_entry* f = find_function(function);
    return f != nullptr ? f->inputs : usb_function_inputs{true, true, true, true};
}

bool usb_function_known(uint8_t function) { return find_function(function) != nullptr; }

// The pointer leads into bus.hosts, and adding a host may invalidate it. The machine file reader
// also uses this search to find duplicate indices while it builds the bus.
const usb_host* usb_find_host(const usb_bus& bus, uint8_t index) {
    for (const usb_host& h : bus.hosts) {
        if (h.index == index) return &h;
    }
    return nullptr;
}

const usb_device* usb_find_device(const usb_host& host, uint8_t address) {
    for (const usb_device& d : host.devices) {
        if (d.address == address) return &d;
    }
    return nullptr;
}

// A register set to 0 in the patch is written as 0; only an absent one keeps its value.
void usb_apply_patch(const usb_register_patch& patch, usb_registers& regs) {
    if (patch.ax) regs.ax = *patch.ax;
    if (patch.bx) regs.bx = *patch.bx;
    if (patch.cx) regs.cx = *patch.cx;
    if (patch.dx) regs.dx = *patch.dx;
}

usb_registers usb_install_answer(const usb_bus& bus, uint16_t dx_in) {
    // The signatures come back exchanged: BX receives USB_SIGNATURE_CX (4221h) and CX receives
    // USB_SIGNATURE_BX (5553h).
    usb_registers regs{USB_OK, USB_SIGNATURE_CX, USB_SIGNATURE_BX, dx_in};
    usb_apply_patch(bus.install_patch, regs);
    return regs;
}

usb_answer usb_call(const usb_bus& bus, const usb_request_block& block) {
    const function_entry* f = find_function(block.function);
    usb_answer a = f != nullptr ? f->answer(bus, block) : fail(USB_ERR_BAD_FUNCTION);
    // Overrides run after failures too, so they can turn an error, even an unknown function, into
    // a success. All that match apply in list order: different registers add up, and for the same
    // register the last one wins. copy_length is not patched, so a changed CX does not change how
    // many bytes are copied.
    for (const usb_override& o : bus.overrides) {
        if (override_matches(o, block)) usb_apply_patch(o.regs, a.regs);
    }
    return a;
}

std::array<uint8_t, USB_NOTIFY_TABLE_SIZE> usb_notify_table_bytes(const usb_bus& bus) {
    std::array<uint8_t, USB_NOTIFY_TABLE_SIZE> bytes{};
    // memcpy takes the 16-bit fields in host byte order, and the guest expects the low byte first;
    // a big-endian build would swap them, so it is stopped here.
    static_assert(std::endian::native == std::endian::little, "the packed entries are the guest's bytes");
    std::memcpy(bytes.data(), bus.notify_table.data(), USB_NOTIFY_TABLE_SIZE);
    return bytes;
}

}  // namespace pcsim::devices
