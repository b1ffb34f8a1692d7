// Lays out the USB host driver's and the printer driver's models as the stand-ins' description files.
#include "standins/describe/description.h"

#include <optional>
#include <string>

#include "pcsim/devices/scripted_printers.h"

namespace standins {

namespace {

using namespace pcsim::devices;

// A growing file: records are reserved first and filled in place, so that lists can point at
// lists reserved after them.
class image {
public:
    // New bytes are zero, so a field that nobody fills reads as 0. The result is an index and not
    // a pointer, which keeps it usable when later growth moves the buffer.
    size_t reserve(size_t length) {
        const size_t at = bytes_.size();
        bytes_.resize(at + length);
        return at;
    }
    // `at()` throws std::out_of_range for a position that was not reserved.
    void put8(size_t at, uint8_t value) { bytes_.at(at) = value; }
    void put16(size_t at, uint16_t value) {
        // Low byte first: 0x1234 is stored as 34 12.
        bytes_.at(at) = static_cast<uint8_t>(value);
        bytes_.at(at + 1) = static_cast<uint8_t>(value >> 8);
    }
    // Where a record begins, as the u16 offset the format keeps (checked at `finish`).
    static uint16_t offset(size_t at) { return static_cast<uint16_t>(at); }
    // A counted string at the end; its offset.
    uint16_t add_counted(const std::vector<uint8_t>& text) {
        // The length word comes first, then the text. A text too long for that word also pushes
        // the file past DSC_MAX_LENGTH, so `finish` refuses it.
        const size_t at = reserve(2 + text.size());
        put16(at, static_cast<uint16_t>(text.size()));
        for (size_t i = 0; i < text.size(); ++i) bytes_[at + 2 + i] = text[i];
        return offset(at);
    }
    // The header's magic, version, kind, length and checksum.
    std::vector<uint8_t> finish(uint8_t kind, const char* section) {
        // The 16-bit casts of positions made earlier are checked only here: once the total fits in
        // 0xFFFF, no offset into the file can have been cut. This has to stay ahead of the return,
        // since nothing before it reports an overflow.
        if (bytes_.size() > DSC_MAX_LENGTH) {
            throw description_error("the section " + std::string(section) + " needs " + std::to_string(bytes_.size()) +
                                    " bytes of description; the stand-in's description holds at most " +
                                    std::to_string(DSC_MAX_LENGTH));
        }
        // Writes from offset 0 without a bounds check, so the caller must have reserved the header
        // before anything else.
        for (size_t i = 0; i < sizeof DSC_MAGIC; ++i) bytes_[i] = DSC_MAGIC[i];
        put8(DSC_HEADER_VERSION, DSC_VERSION);
        put8(DSC_HEADER_KIND, kind);
        put16(DSC_HEADER_LENGTH, static_cast<uint16_t>(bytes_.size()));
        // Comes last because the sum covers the magic, version, kind and length written above.
        put16(DSC_HEADER_CHECKSUM, description_checksum(bytes_));
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
};

// The results are ORed together as int, hence the casts back to uint8_t where flags are built.
uint8_t bit_if(bool condition, uint8_t bit) { return condition ? bit : 0; }

// The patch mask and its four registers, at `at` (mask) and `at + 2` (AX, BX, CX, DX).
void put_patch(image& out, size_t mask_at, size_t registers_at, const std::optional<uint16_t>& ax,
               const std::optional<uint16_t>& bx, const std::optional<uint16_t>& cx, const std::optional<uint16_t>& dx) {
    // The mask tells a register replaced by 0 from one left alone. With AX = 0 and CX = 5 given,
    // the mask is 0x05 and the four words are 0, 0, 5, 0.
    out.put8(mask_at, static_cast<uint8_t>(bit_if(ax.has_value(), DSC_REG_AX) | bit_if(bx.has_value(), DSC_REG_BX) |
                                           bit_if(cx.has_value(), DSC_REG_CX) | bit_if(dx.has_value(), DSC_REG_DX)));
    out.put16(registers_at, ax.value_or(0));
    out.put16(registers_at + 2, bx.value_or(0));
    out.put16(registers_at + 4, cx.value_or(0));
    out.put16(registers_at + 6, dx.value_or(0));
}

// A list of `count` records of `size` bytes: its offset (0 for an empty list) and where it begins.
size_t reserve_list(image& out, size_t count, size_t size, size_t count_at, size_t offset_at) {
    // The whole list is reserved in one piece before any record is filled, so its records stay
    // adjacent and whatever they point at lands behind them. The record that holds `count_at` and
    // `offset_at` must exist already.
    const size_t at = out.reserve(count * size);
    out.put16(count_at, static_cast<uint16_t>(count));
    // For an empty list `at` is merely the current end of the file, where something else may begin
    // next. 0 cannot be mistaken for a list, as the header lies there.
    out.put16(offset_at, count == 0 ? 0 : image::offset(at));
    return at;
}

// Fills the 5 bytes of DSC_SETTING_SIZE; a setting points at nothing further.
void put_setting(image& out, size_t at, const usb_setting& s) {
    out.put8(at + 0, s.number);
    out.put8(at + 1, s.cls);
    out.put8(at + 2, s.subclass);
    out.put8(at + 3, s.protocol);
    out.put8(at + 4, static_cast<uint8_t>(bit_if(s.active, 0x01) | bit_if(s.owned, 0x02)));
}

void put_interface(image& out, size_t at, const usb_interface& i) {
    out.put8(at + 0, i.number);
    // The count word sits at +1 and the offset word at +3, which completes the 5-byte record. The
    // settings go to the end of the file, behind the interface list this record belongs to.
    const size_t settings = reserve_list(out, i.settings.size(), DSC_SETTING_SIZE, at + 1, at + 3);
    for (size_t k = 0; k < i.settings.size(); ++k) put_setting(out, settings + k * DSC_SETTING_SIZE, i.settings[k]);
}

void put_device(image& out, size_t at, const usb_device& d) {
    out.put8(at + 0, d.address);
    // The format's own flag byte, with a bit order unlike that of the driver's BX. It also takes
    // in low speed and the power flag, which the driver reports through other functions.
    out.put8(at + 1, static_cast<uint8_t>(bit_if(d.enumerating, 0x01) | bit_if(d.test_mode, 0x02) |
                                          bit_if(d.wakeup_enabled, 0x04) | bit_if(d.wakeup_capable, 0x08) |
                                          bit_if(d.reset_error.has_value(), 0x10) | bit_if(d.low_speed, 0x20) |
                                          bit_if(d.power_flag, 0x40)));
    out.put8(at + 2, d.configuration);
    // Stage and code are 0 when no reset error is set; flag 0x10 above is what tells that from an
    // error whose values are 0.
    out.put8(at + 3, d.reset_error ? d.reset_error->stage : 0);
    out.put16(at + 4, d.reset_error ? d.reset_error->code : 0);
    out.put16(at + 6, d.vendor);
    out.put16(at + 8, d.product);
    out.put8(at + 10, d.cls);
    out.put8(at + 11, d.subclass);
    out.put8(at + 12, d.protocol);
    // One nibble each, major on top: 1 and 1 give 0x11. The minor number is masked so that it
    // cannot spill into the major one.
    out.put8(at + 13, static_cast<uint8_t>((d.usb_major << 4) | (d.usb_minor & 0x0F)));
    out.put8(at + 14, d.hub_address);
    out.put8(at + 15, d.hub_port);
    out.put16(at + 16, d.power_ma);
    // The two words at +18 and +20 end the 22-byte record. The interface records are laid side by
    // side first, and the loop then appends their settings behind them.
    const size_t interfaces = reserve_list(out, d.interfaces.size(), DSC_INTERFACE_SIZE, at + 18, at + 20);
    for (size_t k = 0; k < d.interfaces.size(); ++k) {
        put_interface(out, interfaces + k * DSC_INTERFACE_SIZE, d.interfaces[k]);
    }
}

void put_host(image& out, size_t at, const usb_host& h) {
    out.put8(at + 0, h.index);
    // Type and PCI flag share one byte; the mask keeps wider type values out of the other bits.
    out.put8(at + 1, static_cast<uint8_t>((h.type & USB_HOST_TYPE_MASK) | (h.pci ? USB_HOST_PCI_BUS : 0)));
    out.put8(at + 2, h.irq);
    out.put8(at + 3, h.root_ports);
    out.put16(at + 4, h.pci_vendor);
    out.put16(at + 6, h.pci_device);
    // Completes the 12-byte host record. Filling the devices appends their interfaces and
    // settings, so the tree of one host ends before that of the next begins.
    const size_t devices = reserve_list(out, h.devices.size(), DSC_DEVICE_SIZE, at + 8, at + 10);
    for (size_t k = 0; k < h.devices.size(); ++k) put_device(out, devices + k * DSC_DEVICE_SIZE, h.devices[k]);
}

void put_override(image& out, size_t at, const usb_override& o) {
    out.put8(at + 0, o.function);
    // Records which selectors the override names. Host 0 or interface 0 is a real value, so the 0
    // stored for an absent selector means nothing without its bit here.
    out.put8(at + 1, static_cast<uint8_t>(bit_if(o.host.has_value(), 0x01) | bit_if(o.address.has_value(), 0x02) |
                                          bit_if(o.interface.has_value(), 0x04) | bit_if(o.setting.has_value(), 0x08)));
    out.put8(at + 2, o.host.value_or(0));
    out.put8(at + 3, o.address.value_or(0));
    out.put8(at + 4, o.interface.value_or(0));
    out.put8(at + 5, o.setting.value_or(0));
    // The mask is at +6 and the registers start at +8; the byte between them stays 0.
    put_patch(out, at + 6, at + 8, o.regs.ax, o.regs.bx, o.regs.cx, o.regs.dx);
}

// One non-zero byte is enough, wherever it is in the entry; the notify segment is not singled out.
bool entry_in_use(const usb_notify_entry& e) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
    for (size_t i = 0; i < sizeof e; ++i)
        if (bytes[i] != 0) return true;
    return false;
}

// The counted string of a reply, or offset 0 for none.
uint16_t reply_offset(image& out, const std::optional<std::vector<uint8_t>>& reply) {
    // A reply that is present but empty still gets a string with a count of 0, and so a non-zero
    // offset. Only an absent reply gives 0.
    return reply ? out.add_counted(*reply) : 0;
}

// The scripted printer on a port as the format holds it: its script, and the Epson settings of
// an Epson-like one (nullptr for a printer that only answers its Device ID).
struct described_printer {
    // Both pointers borrow from the model, which must outlive this struct.
    const printer_script* script;
    const epson_settings* epson;
};

// The object's run-time type decides the kind. `printer` is dereferenced at once, so the caller
// must have checked that the slot is filled.
described_printer describe_printer(const printer_slot& printer, size_t port) {
    if (const auto* epson = dynamic_cast<const epson_remote_printer*>(&*printer)) {
        return {&epson->script(), &epson->settings()};
    }
    if (const auto* plain = dynamic_cast<const device_id_printer*>(&*printer)) return {&plain->script(), nullptr};
    // `port` counts from 0 and the message from 1: index 0 is reported as LPT1.
    throw description_error("printer_driver.ports.LPT" + std::to_string(port + 1) +
                            ".attached: a printer kind the stand-ins do not model; they know \"device_id_only\" "
                            "and \"epson\"");
}

void put_attached_strings(image& out, size_t at, const described_printer& d) {
    // Without a Device ID the offset keeps the 0 it was reserved with.
    if (d.script->device_id) out.put16(at + 6, out.add_counted(*d.script->device_id));
    // The offsets from +8 on stay 0 for a plain printer.
    if (d.epson == nullptr) return;
    const epson_settings& s = *d.epson;
    out.put16(at + 8, reply_offset(out, s.replies.iq));
    out.put16(at + 10, reply_offset(out, s.replies.st));
    out.put16(at + 12, reply_offset(out, s.replies.rs));
    // An `after_reset` with no replies in it leaves three zeros, just as a missing one does; flag
    // 0x40 from `put_attached` separates the two.
    if (s.after_reset) {
        out.put16(at + 14, reply_offset(out, s.after_reset->iq));
        out.put16(at + 16, reply_offset(out, s.after_reset->st));
        out.put16(at + 18, reply_offset(out, s.after_reset->rs));
    }
}

// Writes only the fixed part of the record, +0 to +5. The string offsets wait for
// `put_attached_strings`, so that no string comes between the attached records.
void put_attached(image& out, size_t at, const described_printer& d) {
    const printer_script& p = *d.script;
    const epson_settings* s = d.epson;
    out.put8(at + 0, s != nullptr ? 2 : 1);
    // The last three bits belong to the Epson settings; each tests `s` first because it is null
    // for a plain printer.
    out.put8(at + 1, static_cast<uint8_t>(
                         bit_if(p.device_id_ax.has_value(), 0x01) | bit_if(p.device_id_cx.has_value(), 0x02) |
                         bit_if(p.write_fails, 0x04) | bit_if(p.reads_empty, 0x08) |
                         bit_if(s != nullptr && s->packet_mode, 0x10) |
                         bit_if(s != nullptr && s->silent_until_reset, 0x20) |
                         bit_if(s != nullptr && s->after_reset.has_value(), 0x40)));
    // 0 stands in for an absent register value; bits 0x01 and 0x02 above say whether the words
    // count.
    out.put16(at + 2, p.device_id_ax.value_or(0));
    out.put16(at + 4, p.device_id_cx.value_or(0));
}

constexpr uint8_t DOS_BUILT_IN_PORTS = 3;   // LPT1-LPT3: DOS opens them without any driver

uint8_t dos_device_code(const printer_port& p, size_t index) {
    // A port that is not listed gets the answer of plain DOS, whatever its `open` says: index 2
    // (LPT3) gives 1, index 3 gives 0.
    if (!p.listed) return index < DOS_BUILT_IN_PORTS ? 1 : 0;
    switch (p.open) {
    case lpt_open::character: return 1;
    case lpt_open::not_character: return 2;
    case lpt_open::none: return 0;
    }
    return 0;
}

}  // namespace

uint16_t description_checksum(const std::vector<uint8_t>& file) {
    uint16_t sum = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        // Leaving out the field itself makes the sum the same before and after it is stored, so a
        // finished file can be checked with this same function.
        if (i == DSC_HEADER_CHECKSUM || i == DSC_HEADER_CHECKSUM + 1) continue;
        // The cast wraps the sum: a total of 0x10005 becomes 0x0005.
        sum = static_cast<uint16_t>(sum + file[i]);
    }
    return sum;
}

std::vector<uint8_t> describe_usb_host(const usb_bus& bus) {
    image out;
    // Must be the first reservation, since `finish` writes the header at offset 0. The body then
    // starts at 12.
    out.reserve(DSC_HEADER_SIZE);
    const size_t body = out.reserve(DSC_USB_BODY_SIZE);
    out.put8(body + 0, static_cast<uint8_t>(bus.hosts.size()));
    const usb_register_patch& p = bus.install_patch;
    put_patch(out, body + 1, body + 2, p.ax, p.bx, p.cx, p.dx);

    // Not done through `reserve_list`, because the host count is a single byte at the start of the
    // body and not a word beside the offset. The list begins at 12 + 24 = 36.
    const size_t hosts = out.reserve(bus.hosts.size() * DSC_HOST_SIZE);
    out.put16(body + 10, bus.hosts.empty() ? 0 : image::offset(hosts));
    for (size_t k = 0; k < bus.hosts.size(); ++k) put_host(out, hosts + k * DSC_HOST_SIZE, bus.hosts[k]);

    // Reserved only after the hosts are filled, so the overrides follow the complete host trees.
    const size_t overrides = reserve_list(out, bus.overrides.size(), DSC_OVERRIDE_SIZE, body + 12, body + 14);
    for (size_t k = 0; k < bus.overrides.size(); ++k) {
        put_override(out, overrides + k * DSC_OVERRIDE_SIZE, bus.overrides[k]);
    }

    // Counted ahead, as the list's size must be known before its first record is written.
    size_t in_use = 0;
    for (const usb_notify_entry& e : bus.notify_table) in_use += entry_in_use(e) ? 1 : 0;
    size_t entry = reserve_list(out, in_use, DSC_NOTIFY_SIZE, body + 16, body + 18);
    for (size_t handle = 0; handle < bus.notify_table.size(); ++handle) {
        const usb_notify_entry& e = bus.notify_table[handle];
        if (!entry_in_use(e)) continue;
        // Unused entries are skipped, so a record's place in the list no longer gives its handle:
        // if only handle 5 is in use, it is the first record and carries the number 5.
        out.put8(entry, static_cast<uint8_t>(handle));
        const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
        // The entry's bytes are copied as they lie in memory, behind the handle byte.
        for (size_t i = 0; i < sizeof e; ++i) out.put8(entry + 1 + i, bytes[i]);
        entry += DSC_NOTIFY_SIZE;
    }
    return out.finish(DSC_KIND_USB, "usb_host");
}

std::vector<uint8_t> describe_printer_driver(const printer_driver_model& model) {
    image out;
    out.reserve(DSC_HEADER_SIZE);
    const size_t body = out.reserve(DSC_PRINTER_BODY_SIZE);
    // Inverted: 1 marks a check that stays unanswered, 0 the ordinary case.
    out.put8(body + 0, model.install_check_answers ? 0 : 1);
    put_patch(out, body + 1, body + 2, model.install_ax, model.install_bx, model.install_cx, model.install_dx);

    // Records first (attached devices in port order), then the strings they name.
    size_t attached_at[XPS_PORT_COUNT] = {};
    // Kept from the first loop for the second; an empty element is a port with no printer.
    std::optional<described_printer> printers[XPS_PORT_COUNT];
    for (size_t i = 0; i < XPS_PORT_COUNT; ++i) {
        const printer_port& p = model.ports[i];
        // Port records start 10 bytes into the body, after the flag, the mask and four registers.
        // For index 2 that is 12 + 10 + 2 * 6 = 34 in the file.
        const size_t port = body + 10 + i * DSC_PORT_SIZE;
        if (p.printer) printers[i] = describe_printer(p.printer, i);
        // An attached printer's scripted status takes the place of the port's own.
        const uint8_t status = printers[i] ? printers[i]->script->status : p.empty_status;
        out.put8(port + 0, static_cast<uint8_t>(bit_if(p.listed, 0x01) | bit_if(p.ioctl, 0x02) | bit_if(p.int17, 0x04)));
        out.put8(port + 1, dos_device_code(p, i));
        // A port that is not listed reports the empty-port status even when a printer is attached
        // to it.
        out.put8(port + 2, p.listed ? status : XPS_STATUS_EMPTY_PORT);
        // The attached offset at +4 stays 0, which means no printer.
        if (!printers[i]) continue;
        attached_at[i] = out.reserve(DSC_ATTACHED_SIZE);
        out.put16(port + 4, image::offset(attached_at[i]));
        put_attached(out, attached_at[i], *printers[i]);
    }
    // A second pass, because a string added in the first would land between two attached records.
    for (size_t i = 0; i < XPS_PORT_COUNT; ++i) {
        if (printers[i]) put_attached_strings(out, attached_at[i], *printers[i]);
    }
    return out.finish(DSC_KIND_PRINTER, "printer_driver");
}

}  // namespace standins
