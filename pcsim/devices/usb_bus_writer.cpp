// Writes the USB bus model as the machine file's "usb_host" section.
#include "pcsim/devices/usb_bus_writer.h"

#include <cstdio>

namespace pcsim::devices {

namespace {

// Members keep the order they are written in, so the file reads like the hand-written ones.
using json = nlohmann::ordered_json;

// Indexed by usb_host::type, so the order of the names is part of the format. Entry 0 is null
// because type 0 has no name here, and host_json writes that type as a plain number.
const char* const HOST_TYPE_NAMES[] = {nullptr, "UHCI", "OHCI", "EHCI"};
constexpr size_t HOST_TYPE_NAMED = sizeof HOST_TYPE_NAMES / sizeof HOST_TYPE_NAMES[0];

// The buffer holds the longest result, since 16 bits make "0x", four digits and the terminator, 7
// of 8 bytes. Short values are padded: 0x46D becomes "0x046D".
json hex_word(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// A false flag leaves no member at all, so whoever reads the section has to take a missing flag as
// false.
void set_flag(json& object, const char* name, bool value) {
    if (value) object[name] = true;
}

json setting_json(const usb_setting& s) {
    json j = {{"setting", s.number}, {"class", s.cls}, {"subclass", s.subclass}, {"protocol", s.protocol}};
    set_flag(j, "active", s.active);
    set_flag(j, "owned", s.owned);
    return j;
}

// The settings array is written even when it is empty, so "settings" is present in every
// interface.
json interface_json(const usb_interface& i) {
    json settings = json::array();
    for (const usb_setting& s : i.settings) settings.push_back(setting_json(s));
    return {{"number", i.number}, {"settings", settings}};
}

json device_json(const usb_device& d) {
    json j = {{"address", d.address}, {"vendor", hex_word(d.vendor)}, {"product", hex_word(d.product)},
              {"class", d.cls}, {"subclass", d.subclass}, {"protocol", d.protocol},
              {"usb_version", std::to_string(d.usb_major) + "." + std::to_string(d.usb_minor)}};
    set_flag(j, "low_speed", d.low_speed);
    // Either half being set is enough to write both. A device without a hub address but with a
    // nonzero port therefore keeps its port.
    if (d.hub_address != USB_NO_HUB || d.hub_port != 0) j["hub"] = {{"address", d.hub_address}, {"port", d.hub_port}};
    j["power_ma"] = d.power_ma;
    set_flag(j, "power_flag", d.power_flag);
    j["configuration"] = d.configuration;
    set_flag(j, "wakeup_capable", d.wakeup_capable);
    set_flag(j, "wakeup_enabled", d.wakeup_enabled);
    set_flag(j, "test_mode", d.test_mode);
    set_flag(j, "enumerating", d.enumerating);
    // The member exists only when the device holds an error, which keeps "no error" apart from an
    // error whose stage and code are zero.
    if (d.reset_error) j["reset_error"] = {{"stage", d.reset_error->stage}, {"code", hex_word(d.reset_error->code)}};
    json interfaces = json::array();
    for (const usb_interface& i : d.interfaces) interfaces.push_back(interface_json(i));
    j["interfaces"] = interfaces;
    return j;
}

json host_json(const usb_host& h) {
    json j = {{"index", h.index}};
    // The range test has to come first, because it guards the table lookup. Type 2 gives "OHCI",
    // while 0 and 4 or above stay numbers, so a type without a name is not lost. Both arms are
    // wrapped in json to give the conditional one type.
    j["type"] = h.type < HOST_TYPE_NAMED && HOST_TYPE_NAMES[h.type] != nullptr ? json(HOST_TYPE_NAMES[h.type]) : json(h.type);
    j["pci"] = h.pci;
    j["irq"] = h.irq;
    j["root_ports"] = h.root_ports;
    j["pci_vendor"] = hex_word(h.pci_vendor);
    j["pci_device"] = hex_word(h.pci_device);
    json devices = json::array();
    for (const usb_device& d : h.devices) devices.push_back(device_json(d));
    j["devices"] = devices;
    return j;
}

json patch_json(const usb_register_patch& p) {
    // Starting from an object rather than a null value gives override_json something it can merge,
    // even when no register is set. write_usb_bus tests the same result for emptiness to drop the
    // whole section.
    json j = json::object();
    if (p.ax) j["ax"] = hex_word(*p.ax);
    if (p.bx) j["bx"] = hex_word(*p.bx);
    if (p.cx) j["cx"] = hex_word(*p.cx);
    if (p.dx) j["dx"] = hex_word(*p.dx);
    return j;
}

// An all-zero entry reads back the same whether it is written or not; it is left out.
bool entry_in_table(const usb_notify_entry& e) { return !(e == usb_notify_entry{}); }

// The handle is the entry's index in notify_table. It must be written out because empty entries
// are skipped: if only entries 0 and 3 are filled, the array has two elements and the position no
// longer tells the handle.
json notify_json(size_t handle, const usb_notify_entry& e) {
    return {{"handle", handle}, {"vendor", hex_word(e.vendor)}, {"product", hex_word(e.product)},
            {"device_class", e.device_class}, {"device_subclass", e.device_subclass},
            {"device_protocol", e.device_protocol}, {"interface_class", e.interface_class},
            {"interface_subclass", e.interface_subclass}, {"interface_protocol", e.interface_protocol},
            {"packet_id", hex_word(e.packet_id)}, {"notify_segment", hex_word(e.notify_segment)},
            {"notify_offset", hex_word(e.notify_offset)}};
}

json override_json(const usb_override& o) {
    json j = {{"function", o.function}};
    // A selector that is not set is left out instead of written as 0, so it stays distinct from a
    // selector that asks for 0.
    if (o.host) j["host"] = *o.host;
    if (o.address) j["address"] = *o.address;
    if (o.interface) j["interface"] = *o.interface;
    if (o.setting) j["setting"] = *o.setting;
    // The registers become members of the override itself, next to "function", not an object
    // inside it.
    j.update(patch_json(o.regs));
    return j;
}

// One line, with a blank after each comma and colon as people write JSON.
std::string one_line(const json& value) {
    // Scalars end the recursion and take the library's own quoting and escaping. Keys pass through
    // dump as well, for the same escaping. An empty object comes out as "{}".
    if (!value.is_object() && !value.is_array()) return value.dump();
    std::string text = value.is_object() ? "{" : "[";
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) text += ", ";
        if (value.is_object()) text += json(it.key()).dump() + ": ";
        text += one_line(*it);
    }
    return text + (value.is_object() ? "}" : "]");
}

// Appends the value to out without indenting its first line, since the caller has already written
// the indentation and the key. Scalars and empty containers stay flat whatever their length, which
// also ends the recursion for a string wider than the line.
void format_into(const json& value, size_t indent, size_t width, std::string& out) {
    const std::string flat = one_line(value);
    if (value.empty() || !(value.is_object() || value.is_array()) || indent + flat.size() <= width) {
        out += flat;
        return;
    }
    // Members that fit share lines up to the width; a member too long for that gets lines of its own.
    const std::string inner(indent + 2, ' ');
    out += value.is_object() ? "{\n" : "[\n";
    std::string line;
    // Writes the collected members as one line. The argument says whether another member follows
    // and so whether a comma is needed; with nothing collected it writes nothing, so it can be
    // called freely.
    auto end_line = [&](bool more) {
        if (line.empty()) return;
        out += inner + line + (more ? ",\n" : "\n");
        line.clear();
    };
    size_t k = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++k) {
        const bool more = k + 1 < value.size();
        const std::string key = value.is_object() ? json(it.key()).dump() + ": " : "";
        const std::string member = key + one_line(*it);
        // Arrays, and objects that are elements of an array, start on a line of their own even
        // when short. Scalars and small objects inside an object may share a line.
        const bool packable = !it->is_array() && !(value.is_array() && it->is_object());
        if (packable && indent + 2 + member.size() <= width) {
            // The second 2 is the ", " between members. At indent 0 and width 120, a line of 60
            // characters takes a member of 56 (2+60+2+56 = 120), but one of 57 starts a new line.
            if (!line.empty() && indent + 2 + line.size() + 2 + member.size() > width) end_line(true);
            line += (line.empty() ? "" : ", ") + member;
            continue;
        }
        // Collected members must go out before the nested value to keep the order, and they need a
        // comma because this member follows them.
        end_line(true);
        std::string nested;
        format_into(*it, indent + 2, width, nested);
        out += inner + key + nested + (more ? ",\n" : "\n");
    }
    // Whatever is still collected here ends with the last member, so it gets no comma. If the last
    // member was nested, the line is empty and nothing is written.
    end_line(false);
    out += std::string(indent, ' ') + (value.is_object() ? "}" : "]");
}

}  // namespace

nlohmann::ordered_json write_usb_bus(const usb_bus& bus) {
    json hosts = json::array();
    for (const usb_host& h : bus.hosts) hosts.push_back(host_json(h));
    json section = {{"hosts", hosts}};
    json table = json::array();
    for (size_t k = 0; k < bus.notify_table.size(); ++k) {
        if (entry_in_table(bus.notify_table[k])) table.push_back(notify_json(k, bus.notify_table[k]));
    }
    // "hosts" is present even for a bus without hosts, while this table, the overrides and the
    // installation check appear only when they have content.
    if (!table.empty()) section["notification_table"] = table;
    if (!bus.overrides.empty()) {
        json overrides = json::array();
        for (const usb_override& o : bus.overrides) overrides.push_back(override_json(o));
        section["overrides"] = overrides;
    }
    const json check = patch_json(bus.install_patch);
    if (!check.empty()) section["installation_check"] = check;
    return section;
}

std::string format_machine_json(const nlohmann::ordered_json& value, size_t width) {
    std::string out;
    format_into(value, 0, width, out);
    return out + "\n";
}

}  // namespace pcsim::devices
