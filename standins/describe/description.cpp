// Lays out the USB host driver's and the printer driver's models as the stand-ins' description
// files, record by record in the packed structs of standins/description.h.
#include "standins/describe/description.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "pcsim/devices/scripted_printers.h"
#include "standins/description.h"

namespace standins {

namespace {

using namespace pcsim::devices;

// The records are copied as they lie in memory: the format is little-endian, as the stand-ins are.
static_assert(std::endian::native == std::endian::little);
// The loops below run over the model's port count and index the format's port array with it, and a
// table index is kept as a one-byte handle; both rest on these counts agreeing.
static_assert(PRINTER_PORTS == XPS_PORT_COUNT && NOTIFY_ENTRIES == USB_NOTIFY_ENTRIES);

// A growing file: records are reserved first and written in place once they are filled, so that
// lists can point at lists reserved after them.
class image {
public:
    // Growing may move the storage, so callers keep offsets into the file and never pointers. The
    // new bytes are zero until a `put` fills them.
    size_t reserve(size_t length) {
        const size_t at = bytes_.size();
        bytes_.resize(at + length);
        return at;
    }
    template <typename Record>
    size_t reserve_records(size_t count) {
        return reserve(count * sizeof(Record));
    }
    template <typename Record>
    void put(size_t at, const Record& record) {
        // Copied bytewise because the packed records follow each other without padding, so a
        // record may begin at an odd offset.
        std::memcpy(bytes_.data() + at, &record, sizeof record);
    }
    // Where a record begins, as the u16 offset the format keeps (checked at `finish`).
    static uint16_t offset(size_t at) { return static_cast<uint16_t>(at); }
    // A counted string at the end; its offset.
    uint16_t add_counted(const std::vector<uint8_t>& text) {
        // The struct's size is that of the count alone, since its flexible array adds nothing: a
        // text of three bytes takes five, 03 00 and then the text.
        const size_t at = reserve(sizeof(counted_string) + text.size());
        put(at, static_cast<uint16_t>(text.size()));
        std::memcpy(bytes_.data() + at + sizeof(counted_string), text.data(), text.size());
        return offset(at);
    }
    // The file with its header: magic, version, kind, length and checksum.
    std::vector<uint8_t> finish(uint8_t kind, const char* section) {
        // Offsets and string counts were cut to 16 bits while the file grew. This limit lies below
        // 64 KiB, so a file in which such a cut lost anything ends here instead of being returned.
        if (bytes_.size() > DESCRIPTION_LENGTH_MAX) {
            throw description_error("the section " + std::string(section) + " needs " + std::to_string(bytes_.size()) +
                                    " bytes of description; a stand-in loads at most " +
                                    std::to_string(DESCRIPTION_LENGTH_MAX));
        }
        description_header header{};
        std::memcpy(header.magic, DESCRIPTION_MAGIC, sizeof header.magic);
        header.version = DESCRIPTION_VERSION;
        header.kind = kind;
        header.length = static_cast<uint16_t>(bytes_.size());
        // The header must lie in the file before the sum is taken, because its other fields are
        // part of the sum. The second `put` adds the checksum itself, which the sum leaves out.
        put(0, header);
        header.checksum = description_checksum(bytes_);
        put(0, header);
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
};

uint8_t bit_if(bool condition, uint8_t bit) { return condition ? bit : 0; }

// The offset a list keeps: 0 for an empty list.
uint16_t list_offset(size_t count, size_t at) { return count == 0 ? 0 : image::offset(at); }

// Reserves one `Record` for each of `items`, then has `write(at, item)` fill each in order (it may
// reserve further lists of its own behind); gives the list's offset.
template <typename Record, typename Item, typename Write>
uint16_t put_list(image& out, const std::vector<Item>& items, Write write) {
    // The whole list is reserved before the first `write`, so its records stay contiguous although
    // each may append lists of its own. Two 12-byte hosts reserved at 24h lie at 24h and 30h, and
    // the first host's devices begin at 3Ch.
    const size_t at = out.reserve_records<Record>(items.size());
    for (size_t k = 0; k < items.size(); ++k) write(at + k * sizeof(Record), items[k]);
    return list_offset(items.size(), at);
}

// The mask tells a register patched to 0 from one left alone, as both hold 0 in the record. With
// AX given as 0 and CX as 5, the mask is 05h.
register_patch patch_of(const std::optional<uint16_t>& ax, const std::optional<uint16_t>& bx,
                        const std::optional<uint16_t>& cx, const std::optional<uint16_t>& dx) {
    register_patch p{};
    p.mask = static_cast<uint8_t>(bit_if(ax.has_value(), PATCH_AX) | bit_if(bx.has_value(), PATCH_BX) |
                                  bit_if(cx.has_value(), PATCH_CX) | bit_if(dx.has_value(), PATCH_DX));
    p.ax = ax.value_or(0);
    p.bx = bx.value_or(0);
    p.cx = cx.value_or(0);
    p.dx = dx.value_or(0);
    return p;
}

usb_setting_record setting_record(const usb_setting& s) {
    usb_setting_record r{};
    r.number = s.number;
    r.cls = s.cls;
    r.subclass = s.subclass;
    r.protocol = s.protocol;
    r.flags = static_cast<uint8_t>(bit_if(s.active, SETTING_ACTIVE) | bit_if(s.owned, SETTING_OWNED));
    return r;
}

void put_interface(image& out, size_t at, const usb_interface& i) {
    usb_interface_record r{};
    r.number = i.number;
    r.setting_count = static_cast<uint16_t>(i.settings.size());
    // The offset is known only once the settings are reserved, so the record is built aside and
    // put into its place last. Devices and hosts are written the same way, which lays the tree out
    // depth first.
    r.settings = put_list<usb_setting_record>(
        out, i.settings, [&](size_t s, const usb_setting& setting) { out.put(s, setting_record(setting)); });
    out.put(at, r);
}

void put_device(image& out, size_t at, const usb_device& d) {
    usb_device_record r{};
    r.address = d.address;
    r.flags = static_cast<uint8_t>(
        bit_if(d.enumerating, DEVICE_ENUMERATING) | bit_if(d.test_mode, DEVICE_TEST_MODE) |
        bit_if(d.wakeup_enabled, DEVICE_WAKEUP_ENABLED) | bit_if(d.wakeup_capable, DEVICE_WAKEUP_CAPABLE) |
        bit_if(d.reset_error.has_value(), DEVICE_RESET_ERROR) | bit_if(d.low_speed, DEVICE_LOW_SPEED) |
        bit_if(d.power_flag, DEVICE_POWER_FLAG));
    r.configuration = d.configuration;
    // Both fields are 0 without a reset error, so only DEVICE_RESET_ERROR tells that case from an
    // error whose stage and code are 0.
    r.error_stage = d.reset_error ? d.reset_error->stage : 0;
    r.error_code = d.reset_error ? d.reset_error->code : 0;
    r.vendor = d.vendor;
    r.product = d.product;
    r.cls = d.cls;
    r.subclass = d.subclass;
    r.protocol = d.protocol;
    // Major version in the high four bits and minor in the low four: 1.1 becomes 11h and 2.0
    // becomes 20h. The mask keeps a larger minor from spilling into the major.
    r.usb_version = static_cast<uint8_t>((d.usb_major << 4) | (d.usb_minor & 0x0F));
    r.hub_address = d.hub_address;
    r.hub_port = d.hub_port;
    r.power_ma = d.power_ma;
    r.interface_count = static_cast<uint16_t>(d.interfaces.size());
    r.interfaces = put_list<usb_interface_record>(
        out, d.interfaces, [&](size_t i, const usb_interface& interface) { put_interface(out, i, interface); });
    out.put(at, r);
}

void put_host(image& out, size_t at, const usb_host& h) {
    usb_host_record r{};
    r.index = h.index;
    // The mask keeps a stray high bit of the type from passing for the PCI bus flag.
    r.type_and_bus = static_cast<uint8_t>((h.type & USB_HOST_TYPE_MASK) | (h.pci ? USB_HOST_PCI_BUS : 0));
    r.irq = h.irq;
    r.root_ports = h.root_ports;
    r.pci_vendor = h.pci_vendor;
    r.pci_device = h.pci_device;
    r.device_count = static_cast<uint16_t>(h.devices.size());
    r.devices = put_list<usb_device_record>(
        out, h.devices, [&](size_t d, const usb_device& device) { put_device(out, d, device); });
    out.put(at, r);
}

usb_override_record override_record(const usb_override& o) {
    usb_override_record r{};
    r.function = o.function;
    // A clear bit means that the override does not name that field, whose value is then stored as
    // 0. An override for interface 0 therefore has MATCH_INTERFACE set, while one without an
    // interface has the same 0 with the bit clear.
    r.match = static_cast<uint8_t>(bit_if(o.host.has_value(), MATCH_HOST) | bit_if(o.address.has_value(), MATCH_ADDRESS) |
                                   bit_if(o.interface.has_value(), MATCH_INTERFACE) |
                                   bit_if(o.setting.has_value(), MATCH_SETTING));
    r.host = o.host.value_or(0);
    r.address = o.address.value_or(0);
    r.interface = o.interface.value_or(0);
    r.setting = o.setting.value_or(0);
    // The patch is taken apart because the override record has its own layout: the mask is
    // followed by a reserved byte, and only then come the registers.
    const register_patch p = patch_of(o.regs.ax, o.regs.bx, o.regs.cx, o.regs.dx);
    r.registers = p.mask;
    r.ax = p.ax;
    r.bx = p.bx;
    r.cx = p.cx;
    r.dx = p.dx;
    return r;
}

// An entry counts as used as soon as it differs from a default-constructed one; an entry equal to
// that is not written at all.
bool entry_in_use(const usb_notify_entry& e) { return e != usb_notify_entry{}; }

// The counted string of a reply, or offset 0 for none.
uint16_t reply_offset(image& out, const std::optional<std::vector<uint8_t>>& reply) {
    // A reply that is present but empty still gets a string, with count 0 and an offset other than
    // 0, so the file keeps it apart from no reply.
    return reply ? out.add_counted(*reply) : 0;
}

// The scripted printer on a port as the format holds it: its script, and the Epson settings of
// an Epson-like one (nullptr for a printer that only answers its Device ID).
struct described_printer {
    // Both pointers borrow from the printer object in the model, so they hold only as long as the
    // model does.
    const printer_script* script;
    const epson_settings* epson;
};

// The slot must hold a printer, since it is dereferenced unchecked; the caller tests that first.
// `port` counts from 0 and the message from 1, so port 0 is reported as LPT1.
described_printer describe_printer(const printer_slot& printer, size_t port) {
    if (const auto* epson = dynamic_cast<const epson_remote_printer*>(&*printer)) {
        return {&epson->script(), &epson->settings()};
    }
    if (const auto* plain = dynamic_cast<const device_id_printer*>(&*printer)) return {&plain->script(), nullptr};
    throw description_error("printer_driver.ports.LPT" + std::to_string(port + 1) +
                            ".attached: a printer kind the stand-ins do not model; they know \"device_id_only\" "
                            "and \"epson\"");
}

// Fills only what needs no further room in the file. The string offsets stay 0, which means none,
// until `add_attached_strings` sets them.
attached_record attached_of(const described_printer& d) {
    const printer_script& p = *d.script;
    const epson_settings* s = d.epson;
    attached_record r{};
    r.kind = s != nullptr ? ATTACHED_EPSON : ATTACHED_DEVICE_ID_ONLY;
    // The tests of `s` come first in each condition because it is null for a printer that only
    // answers its Device ID.
    r.flags = static_cast<uint8_t>(bit_if(p.device_id_ax.has_value(), ATTACHED_ID_AX) |
                                   bit_if(p.device_id_cx.has_value(), ATTACHED_ID_CX) |
                                   bit_if(p.write_fails, ATTACHED_WRITE_FAILS) | bit_if(p.reads_empty, ATTACHED_READS_EMPTY) |
                                   bit_if(s != nullptr && s->packet_mode, ATTACHED_PACKET_MODE) |
                                   bit_if(s != nullptr && s->silent_until_reset, ATTACHED_SILENT_UNTIL_RESET) |
                                   bit_if(s != nullptr && s->after_reset.has_value(), ATTACHED_AFTER_RESET));
    r.device_id_ax = p.device_id_ax.value_or(0);
    r.device_id_cx = p.device_id_cx.value_or(0);
    return r;
}

// The strings of an attached device, added at the end in the record's order, and their offsets.
void add_attached_strings(image& out, attached_record& r, const described_printer& d) {
    if (d.script->device_id) r.device_id = out.add_counted(*d.script->device_id);
    if (d.epson == nullptr) return;
    const epson_settings& s = *d.epson;
    r.replies[reply_iq] = reply_offset(out, s.replies.iq);
    r.replies[reply_st] = reply_offset(out, s.replies.st);
    r.replies[reply_rs] = reply_offset(out, s.replies.rs);
    if (s.after_reset) {
        r.after_reset[reply_iq] = reply_offset(out, s.after_reset->iq);
        r.after_reset[reply_st] = reply_offset(out, s.after_reset->st);
        r.after_reset[reply_rs] = reply_offset(out, s.after_reset->rs);
    }
}

constexpr uint8_t DOS_BUILT_IN_PORTS = 3;   // LPT1-LPT3: DOS opens them without any driver

uint8_t dos_device_code(const printer_port& p, size_t index) {
    // The model's `open` value counts only for a listed port. Unlisted, index 2 (LPT3) still opens
    // as a character device, while index 3 (LPT4) does not exist.
    if (!p.listed) return index < DOS_BUILT_IN_PORTS ? DOS_DEVICE_CHARACTER : DOS_DEVICE_NONE;
    switch (p.open) {
    case lpt_open::character: return DOS_DEVICE_CHARACTER;
    case lpt_open::not_character: return DOS_DEVICE_NOT_CHARACTER;
    case lpt_open::none: return DOS_DEVICE_NONE;
    }
    return DOS_DEVICE_NONE;
}

}  // namespace

uint16_t description_checksum(const std::vector<uint8_t>& file) {
    constexpr size_t checksum_at = offsetof(description_header, checksum);
    uint16_t sum = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        // Skipping the field gives the same sum whether the checksum has been stored yet or not,
        // so a finished file can be checked with this function as it stands.
        if (i == checksum_at || i == checksum_at + 1) continue;
        sum = static_cast<uint16_t>(sum + file[i]);
    }
    return sum;
}

std::vector<uint8_t> describe_usb_host(const usb_bus& bus) {
    image out;
    // Reserved first so that the description, whose header opens the file, lies at offset 0. No
    // list or string can then begin there, which leaves 0 free to mean none.
    out.reserve_records<usb_description>(1);
    usb_description d{};
    d.host_count = static_cast<uint8_t>(bus.hosts.size());
    const usb_register_patch& p = bus.install_patch;
    d.install = patch_of(p.ax, p.bx, p.cx, p.dx);

    d.hosts = put_list<usb_host_record>(out, bus.hosts, [&](size_t h, const usb_host& host) { put_host(out, h, host); });

    d.override_count = static_cast<uint16_t>(bus.overrides.size());
    d.overrides = put_list<usb_override_record>(
        out, bus.overrides, [&](size_t o, const usb_override& entry) { out.put(o, override_record(entry)); });

    // Counted beforehand because the list is reserved in one piece. Only used entries are stored,
    // each with its table index as the handle: with entries 0 and 5 in use, two records of 17
    // bytes carry handles 0 and 5.
    size_t in_use = 0;
    for (const usb_notify_entry& e : bus.notify_table) in_use += entry_in_use(e) ? 1 : 0;
    const size_t entries = out.reserve_records<usb_entry_record>(in_use);
    d.entry_count = static_cast<uint16_t>(in_use);
    d.entries = list_offset(in_use, entries);
    size_t at = entries;
    for (size_t handle = 0; handle < bus.notify_table.size(); ++handle) {
        const usb_notify_entry& e = bus.notify_table[handle];
        if (!entry_in_use(e)) continue;
        usb_entry_record r{};
        r.handle = static_cast<uint8_t>(handle);
        // The entry is copied as it lies in memory, so the model's struct must have exactly the
        // size of the table entry the format keeps.
        static_assert(sizeof r.bytes == sizeof e);
        std::memcpy(r.bytes, &e, sizeof e);
        out.put(at, r);
        at += sizeof r;
    }
    // Put only now, when all list offsets are known, and before `finish`: the header in `d` is
    // still zero and would wipe out the finished one.
    out.put(0, d);
    return out.finish(KIND_USB_HOST, "usb_host");
}

std::vector<uint8_t> describe_printer_driver(const printer_driver_model& model) {
    image out;
    out.reserve_records<printer_description>(1);
    printer_description d{};
    d.install_silent = model.install_check_answers ? 0 : 1;
    d.install = patch_of(model.install_ax, model.install_bx, model.install_cx, model.install_dx);

    // Records first (attached devices in port order), then the strings they name.
    size_t attached_at[XPS_PORT_COUNT] = {};
    std::optional<described_printer> printers[XPS_PORT_COUNT];
    attached_record attached[XPS_PORT_COUNT] = {};
    for (size_t i = 0; i < XPS_PORT_COUNT; ++i) {
        const printer_port& p = model.ports[i];
        printer_port_record& r = d.ports[i];
        if (p.printer) printers[i] = describe_printer(p.printer, i);
        const uint8_t status = printers[i] ? printers[i]->script->status : p.empty_status;
        r.flags = static_cast<uint8_t>(bit_if(p.listed, PORT_LISTED) | bit_if(p.ioctl, PORT_IOCTL) |
                                       bit_if(p.int17, PORT_INT17));
        r.dos_device = dos_device_code(p, i);
        // A port that is not listed reports the empty-port status even with a printer attached,
        // but that printer's record is still written and pointed to.
        r.status = p.listed ? status : XPS_STATUS_EMPTY_PORT;
        // An empty port keeps device offset 0 and takes up no record.
        if (!printers[i]) continue;
        attached_at[i] = out.reserve_records<attached_record>(1);
        r.device = image::offset(attached_at[i]);
        attached[i] = attached_of(*printers[i]);
    }
    for (size_t i = 0; i < XPS_PORT_COUNT; ++i) {
        if (!printers[i]) continue;
        // The strings go in before the record is put, because adding them sets its offsets. All
        // records are reserved by now, so no string comes between two of them.
        add_attached_strings(out, attached[i], *printers[i]);
        out.put(attached_at[i], attached[i]);
    }
    out.put(0, d);
    return out.finish(KIND_PRINTER, "printer_driver");
}

}  // namespace standins
