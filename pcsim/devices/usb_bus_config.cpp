// Reads the machine file's "usb_host" section into the USB bus model, refusing every wrong field.
#include "pcsim/devices/usb_bus_config.h"

#include <string>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/short_text.h"

namespace pcsim::devices {

namespace {

// Builds a usb_bus from JSON, going down from hosts to devices, interfaces and settings, then
// reading the notification table, the overrides and the installation check. Each level opens a
// field_reader with its own path, reads its fields, and calls finish() last. Duplicate numbers are
// refused before an item joins its parent, because the lookups in the bus model return the first
// match and would never reach a second one. Errors leave by exception, so a caller gets a complete
// bus or none.
constexpr uint32_t BYTE_MAX = 0xFF;
constexpr uint32_t WORD_MAX = 0xFFFF;
constexpr uint32_t HOST_TYPE_MAX = 0x0F;
constexpr uint32_t VERSION_PART_MAX = 0x0F;
// Setting and interface numbers are single bytes and may not repeat within their parent, so 256 is
// the most that a valid list can hold.
constexpr size_t SETTINGS_MAX = 256;
constexpr size_t INTERFACES_MAX = 256;
constexpr size_t OVERRIDES_MAX = 4096;

const char* const HOST_TYPE_ALLOWED = "\"UHCI\" (1), \"OHCI\" (2), \"EHCI\" (3) or an integer 0 to 15";

// The narrowing cast relies on r.number keeping the value within the range passed to it. The
// fallback is a byte already.
uint8_t byte_field(field_reader& r, const char* name, uint8_t fallback) {
    return static_cast<uint8_t>(r.number(name, 0, BYTE_MAX, fallback));
}

uint16_t word_field(field_reader& r, const char* name, uint16_t fallback) {
    return static_cast<uint16_t>(r.number(name, 0, WORD_MAX, fallback));
}

uint32_t required_number(field_reader& r, const char* name, uint32_t low, uint32_t high) {
    const auto n = r.optional_number(name, low, high);
    if (!n) r.fail(name, "missing", "an integer from " + std::to_string(low) + " to " + std::to_string(high));
    // Reading *n relies on r.fail not returning when the field is absent.
    return *n;
}

uint8_t read_host_type(field_reader& r) {
    const nlohmann::json* value = r.value("type");
    if (value == nullptr) r.fail("type", "missing", HOST_TYPE_ALLOWED);
    // rfind with position 0 tests only the start of the string. A string such as "0x3" therefore
    // goes on to read_number, while any other string has to be one of the three names, in
    // capitals: "uhci" is refused.
    if (value->is_string() && value->get_ref<const std::string&>().rfind("0x", 0) != 0) {
        const std::string& name = value->get_ref<const std::string&>();
        if (name == "UHCI") return 1;
        if (name == "OHCI") return 2;
        if (name == "EHCI") return 3;
        r.fail("type", "unknown controller type " + quote_value(*value), HOST_TYPE_ALLOWED);
    }
    // The limit of 15 matches the four type bits that function 2 reports, so the mask applied
    // there loses nothing.
    return static_cast<uint8_t>(read_number(*value, r.path_of("type"), 0, HOST_TYPE_MAX));
}

// "2.0": major and minor version, 0 to 15 each (function 65 CH).
void read_usb_version(field_reader& r, usb_device& d) {
    const nlohmann::json* value = r.value("usb_version");
    // Without the field the device keeps the model's default version, 2.0.
    if (value == nullptr) return;
    const char* const allowed = "a string \"MAJOR.MINOR\" with each part 0 to 15, like \"1.1\" or \"2.0\"";
    if (!value->is_string()) r.fail("usb_version", "not a string: " + quote_value(*value), allowed);
    const std::string& text = value->get_ref<const std::string&>();
    const size_t dot = text.find('.');
    auto part = [&](const std::string& digits) -> uint8_t {
        // The length and digit tests come before stoul, which would throw its own exceptions on
        // empty or huge text and would accept a sign or leading spaces. "15" and "02" pass; "16",
        // "+1" and "007" are refused.
        if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(digits) > VERSION_PART_MAX) {
            r.fail("usb_version", "bad version " + quote_text(text), allowed);
        }
        return static_cast<uint8_t>(std::stoul(digits));
    };
    // This has to come before the split: with no dot, dot + 1 wraps to 0 and the whole text would
    // be taken as the minor part.
    if (dot == std::string::npos) r.fail("usb_version", "bad version " + quote_text(text), allowed);
    d.usb_major = part(text.substr(0, dot));
    // Everything after the first dot belongs to the minor part, so "1.1.0" leaves "1.0" here and
    // is refused. The parts are decimal numbers: "2.10" stores minor 10, which function 65 shows
    // as 2Ah.
    d.usb_minor = part(text.substr(dot + 1));
}

usb_setting read_setting(const nlohmann::json& json, const std::string& path) {
    field_reader r(json, path);
    usb_setting s;
    s.number = static_cast<uint8_t>(required_number(r, "setting", 0, BYTE_MAX));
    s.cls = byte_field(r, "class", 0);
    s.subclass = byte_field(r, "subclass", 0);
    s.protocol = byte_field(r, "protocol", 0);
    s.active = r.flag("active", false);
    s.owned = r.flag("owned", false);
    // A new field has to be read before this call, as finish() closes the reading of the object.
    r.finish();
    return s;
}

usb_interface read_interface(const nlohmann::json& json, const std::string& path) {
    field_reader r(json, path);
    usb_interface i;
    i.number = static_cast<uint8_t>(required_number(r, "number", 0, BYTE_MAX));
    // An interface without settings is accepted and keeps an empty list; function 113 then answers
    // USB_ERR_NO_INTERFACE for it, whatever setting is asked for.
    if (const nlohmann::json* settings = r.array("settings", SETTINGS_MAX)) {
        for (size_t k = 0; k < settings->size(); ++k) {
            const usb_setting s = read_setting((*settings)[k], r.path_of("settings", k));
            // Only settings already accepted are compared, so the error path points at the later
            // of two equal numbers.
            for (const usb_setting& earlier : i.settings) {
                if (earlier.number == s.number) {
                    throw config_error(r.path_of("settings", k) + ".setting", "alternate setting " +
                                       std::to_string(s.number) + " given twice", "each setting once per interface");
                }
            }
            i.settings.push_back(s);
        }
    }
    r.finish();
    return i;
}

usb_device read_device(const nlohmann::json& json, const std::string& path) {
    field_reader r(json, path);
    usb_device d;
    d.address = static_cast<uint8_t>(required_number(r, "address", USB_FIRST_ADDRESS, USB_LAST_ADDRESS));
    d.enumerating = r.flag("enumerating", false);
    d.test_mode = r.flag("test_mode", false);
    d.wakeup_enabled = r.flag("wakeup_enabled", false);
    d.wakeup_capable = r.flag("wakeup_capable", false);
    // The presence of the object is what marks the reset as failed. Stage 0 with code 0 still sets
    // the failure bit of function 67, while leaving the object out keeps reset_error empty.
    if (const nlohmann::json* error = r.object("reset_error", true)) {
        field_reader e(*error, r.path_of("reset_error"));
        // Braces evaluate their values from left to right, so if both fields are missing, stage is
        // the one reported.
        d.reset_error = usb_reset_error{static_cast<uint8_t>(required_number(e, "stage", 0, BYTE_MAX)),
                                        static_cast<uint16_t>(required_number(e, "code", 0, WORD_MAX))};
        e.finish();
    }
    d.configuration = byte_field(r, "configuration", 1);
    d.vendor = word_field(r, "vendor", 0);
    d.product = word_field(r, "product", 0);
    d.cls = byte_field(r, "class", 0);
    d.subclass = byte_field(r, "subclass", 0);
    d.protocol = byte_field(r, "protocol", 0);
    read_usb_version(r, d);
    d.low_speed = r.flag("low_speed", false);
    // Address and port come as a pair: a hub object must give both, and without one the device
    // keeps USB_NO_HUB and port 0.
    if (const nlohmann::json* hub = r.object("hub", true)) {
        field_reader h(*hub, r.path_of("hub"));
        d.hub_address = static_cast<uint8_t>(required_number(h, "address", 0, BYTE_MAX));
        d.hub_port = static_cast<uint8_t>(required_number(h, "port", 0, BYTE_MAX));
        h.finish();
    }
    d.power_ma = word_field(r, "power_ma", 0);
    d.power_flag = r.flag("power_flag", false);
    if (const nlohmann::json* interfaces = r.array("interfaces", INTERFACES_MAX)) {
        for (size_t k = 0; k < interfaces->size(); ++k) {
            const usb_interface i = read_interface((*interfaces)[k], r.path_of("interfaces", k));
            // Numbers have to be unique within this device only; d.interfaces holds the ones read
            // so far, and other devices may use the same numbers.
            for (const usb_interface& earlier : d.interfaces) {
                if (earlier.number == i.number) {
                    throw config_error(r.path_of("interfaces", k) + ".number", "interface " +
                                       std::to_string(i.number) + " given twice", "each interface number once per device");
                }
            }
            d.interfaces.push_back(i);
        }
    }
    r.finish();
    return d;
}

usb_host read_host(const nlohmann::json& json, const std::string& path) {
    field_reader r(json, path);
    usb_host h;
    h.index = static_cast<uint8_t>(required_number(r, "index", 0, USB_HOST_COUNT - 1));
    h.type = read_host_type(r);
    h.pci = r.flag("pci", true);
    h.irq = byte_field(r, "irq", 0);
    h.root_ports = byte_field(r, "root_ports", 0);
    h.pci_vendor = word_field(r, "pci_vendor", 0);
    h.pci_device = word_field(r, "pci_device", 0);
    // The list limit equals the number of valid addresses, 1 to 127, so a longer list would have
    // to repeat one.
    if (const nlohmann::json* devices = r.array("devices", USB_LAST_ADDRESS)) {
        for (size_t k = 0; k < devices->size(); ++k) {
            const usb_device d = read_device((*devices)[k], r.path_of("devices", k));
            // h holds only the devices read before this one, so the search finds a true duplicate
            // and not the device itself. The same address on another host is fine.
            if (usb_find_device(h, d.address) != nullptr) {
                throw config_error(r.path_of("devices", k) + ".address", "address " + std::to_string(d.address) +
                                   " given twice", "each address once per host");
            }
            h.devices.push_back(d);
        }
    }
    r.finish();
    return h;
}

// Fills the table slot that the handle names, whatever the position in the JSON list. Slots that
// are not listed stay all zero, and their segment 0 means not in use.
void read_notify_entry(const nlohmann::json& json, const std::string& path, usb_bus& bus, std::string& seen) {
    field_reader r(json, path);
    // The range protects two indexings below, into seen and into notify_table, which both have
    // USB_NOTIFY_ENTRIES elements.
    const auto handle = static_cast<uint8_t>(required_number(r, "handle", 0, USB_NOTIFY_ENTRIES - 1));
    // The slot itself cannot show whether it was filled, since an entry given with only zeros
    // equals the default. That is why the markers are kept apart from the table.
    if (seen[handle] != 0) {
        throw config_error(path + ".handle", "handle " + std::to_string(handle) + " given twice", "each handle once");
    }
    seen[handle] = 1;
    usb_notify_entry& e = bus.notify_table[handle];
    e.vendor = word_field(r, "vendor", 0);
    e.product = word_field(r, "product", 0);
    e.device_class = byte_field(r, "device_class", 0);
    e.device_subclass = byte_field(r, "device_subclass", 0);
    e.device_protocol = byte_field(r, "device_protocol", 0);
    e.interface_class = byte_field(r, "interface_class", 0);
    e.interface_subclass = byte_field(r, "interface_subclass", 0);
    e.interface_protocol = byte_field(r, "interface_protocol", 0);
    e.packet_id = word_field(r, "packet_id", 0);
    // Segment and offset have no default, unlike the IDs and classes, so a listed handle always
    // states its notify address, even if that is segment 0.
    e.notify_segment = static_cast<uint16_t>(required_number(r, "notify_segment", 0, WORD_MAX));
    e.notify_offset = static_cast<uint16_t>(required_number(r, "notify_offset", 0, WORD_MAX));
    r.finish();
}

// Used for both overrides and the installation check. It does not finish the reader, because an
// override has other fields in the same object; the caller does that.
usb_register_patch read_patch(field_reader& r) {
    usb_register_patch p;
    // Keeps an absent register apart from one given as 0: "bx": 0 forces BX to 0, while no "bx"
    // leaves the computed value.
    auto reg = [&](const char* name) -> std::optional<uint16_t> {
        const auto n = r.optional_number(name, 0, WORD_MAX);
        return n ? std::optional<uint16_t>(static_cast<uint16_t>(*n)) : std::nullopt;
    };
    p.ax = reg("ax");
    p.bx = reg("bx");
    p.cx = reg("cx");
    p.dx = reg("dx");
    return p;
}

usb_override read_override(const nlohmann::json& json, const std::string& path) {
    field_reader r(json, path);
    usb_override o;
    o.function = static_cast<uint8_t>(required_number(r, "function", 0, BYTE_MAX));
    // The function code has to be read first, since it decides which of the inputs below are
    // allowed.
    const usb_function_inputs inputs = usb_inputs_of(o.function);
    auto input = [&](const char* name, bool taken, uint32_t low, uint32_t high) -> std::optional<uint8_t> {
        // Refuses an input that could not sensibly narrow the match. Function 2 takes host only,
        // so "address" fails there whatever its value; function 113 takes all four inputs, and
        // function 229 none of them.
        if (r.has(name) && !taken) {
            r.fail(name, "function " + std::to_string(o.function) + " does not read it",
                   "only the inputs the function reads");
        }
        const auto n = r.optional_number(name, low, high);
        return n ? std::optional<uint8_t>(static_cast<uint8_t>(*n)) : std::nullopt;
    };
    // The range is the whole byte, not just 0 to 15, so an override can also target calls that
    // fail. With host 200, usb_call first answers USB_ERR_NO_HOST and the override then replaces
    // registers of that answer.
    o.host = input("host", inputs.host, 0, BYTE_MAX);
    o.address = input("address", inputs.address, 0, BYTE_MAX);
    o.interface = input("interface", inputs.interface_and_setting, 0, BYTE_MAX);
    o.setting = input("setting", inputs.interface_and_setting, 0, BYTE_MAX);
    o.regs = read_patch(r);
    // Without registers the override would match calls and change nothing. The installation check
    // has no such test, so an empty object there is accepted and leaves the standard answer.
    if (!o.regs.ax && !o.regs.bx && !o.regs.cx && !o.regs.dx) {
        r.fail("ax", "an override without registers", "at least one of ax, bx, cx, dx");
    }
    r.finish();
    return o;
}

}  // namespace

// Paths start from an empty string, so messages name fields relative to this section. Each part is
// optional, and an empty section gives a bus with no hosts, a zeroed table and no overrides.
usb_bus read_usb_bus(const nlohmann::json& section) {
    field_reader r(section, "");
    usb_bus bus;
    if (const nlohmann::json* hosts = r.array("hosts", USB_HOST_COUNT)) {
        for (size_t k = 0; k < hosts->size(); ++k) {
            const usb_host h = read_host((*hosts)[k], r.path_of("hosts", k));
            // Compares with the hosts already added; the list may come in any order and leave
            // gaps, such as indices 3 and 0.
            if (usb_find_host(bus, h.index) != nullptr) {
                throw config_error(r.path_of("hosts", k) + ".index", "host " + std::to_string(h.index) + " given twice",
                                   "each index 0 to 15 once");
            }
            bus.hosts.push_back(h);
        }
    }
    if (const nlohmann::json* table = r.array("notification_table", USB_NOTIFY_ENTRIES)) {
        // One marker per handle, created once outside the loop so that all entries share it.
        std::string seen(USB_NOTIFY_ENTRIES, '\0');
        for (size_t k = 0; k < table->size(); ++k) read_notify_entry((*table)[k], r.path_of("notification_table", k), bus, seen);
    }
    if (const nlohmann::json* overrides = r.array("overrides", OVERRIDES_MAX)) {
        // The order of the list is kept and has meaning: when two overrides match one call and set
        // the same register, the later one wins.
        for (size_t k = 0; k < overrides->size(); ++k) bus.overrides.push_back(read_override((*overrides)[k], r.path_of("overrides", k)));
    }
    if (const nlohmann::json* check = r.object("installation_check")) {
        field_reader c(*check, r.path_of("installation_check"));
        bus.install_patch = read_patch(c);
        c.finish();
    }
    r.finish();
    return bus;
}

}  // namespace pcsim::devices
