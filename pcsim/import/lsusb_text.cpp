// Reads `lsusb -v` text (and `lsusb -t` text) into the USB bus model, noting each value the text lacks.
#include "pcsim/import/lsusb_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "pcsim/devices/short_text.h"
#include "pcsim/import/number_text.h"

namespace pcsim::import {

namespace {

using devices::usb_bus;
using devices::usb_device;
using devices::usb_host;
using devices::usb_interface;
using devices::usb_setting;

// Turns lsusb -v text, with optional lsusb -t text, into a bus model in two stages. The readers
// first collect raw records whose fields stay empty until a line fills them, along with the lines
// they came from. import_lsusb then checks the records, groups them by bus, and builds a host with
// its devices for each. Topology and driver ownership come from the tree text where it covers the
// bus; otherwise topology comes from Hub Port Status lines. Contradictory or cut-short input
// throws import_error, while a value the text merely lacks gets a default and a note.
constexpr uint32_t ROOT_HUB_ADDRESS = 1;      // Linux gives every root hub address 1
constexpr uint32_t HUB_CLASS = 9;
// Bit 1 of the USB device status word; bit 0 tells self power, so a status of 0x0003 has both.
constexpr uint32_t STATUS_REMOTE_WAKEUP_ENABLED = 0x0002;
constexpr uint32_t BYTE_MAX = 0xFF;
constexpr uint32_t WORD_MAX = 0xFFFF;
constexpr uint32_t VERSION_PART_MAX = 0x0F;

constexpr uint32_t PORT_MAX = 255;               // a hub's ports are counted in a byte
constexpr uint32_t BUS_MAX = 0xFFFFFFFF;

// Points at the input's name instead of copying it, so the named_text must outlive the records.
// They keep their places because many checks run after reading and still have to name a line.
struct line_place {
    const std::string* file;
    size_t number;
};

[[noreturn]] void fail_at(const line_place& at, const std::string& problem) { throw import_error(*at.file, at.number, problem); }

// Blanks are the blank characters of the C locale, the ones that split words (form feed and
// vertical tab too), so a line of blanks alone is empty.
constexpr const char* BLANKS = " \t\r\n\f\v";

// The carriage return counts as a blank, so a text with CRLF line ends reads like one with plain
// newlines.
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(BLANKS);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A number as lsusb writes it ("0x" and hex digits, or decimal digits) from `low` to `high`.
uint32_t number_field(const line_place& at, const std::string& key, std::string_view value, uint32_t low, uint32_t high,
                      number_base base = number_base::c_style) {
    // Unreadable text and a value out of range both come back as a problem and end the import
    // here. Callers therefore cast the result to the width of the range they asked for without
    // checking again.
    const number_reading n = read_number_in(value, base, low, high);
    if (!n.problem.empty()) fail_at(at, key + ": " + n.problem);
    return n.value;
}
uint32_t number_field(const line_place& at, const std::string& key, std::string_view value, uint32_t high) {
    return number_field(at, key, value, 0, high);
}

// One Interface Descriptor, which is one alternate setting: an interface with three settings gives
// three of these. The fields are optional because 0 is a valid value and must differ from a line
// that the text lacks.
struct raw_setting {
    line_place at;
    std::optional<uint32_t> number, alternate, cls, subclass, protocol;
};

struct raw_config {
    line_place at;
    std::optional<uint32_t> value, attributes, power_ma, interface_count;
    std::vector<raw_setting> settings;
};

struct port_state {
    uint32_t port = 0;
    bool connected = false, low_speed = false;
};

struct raw_device {
    line_place at;
    uint32_t bus = 0, address = 0;
    bool not_opened = false;
    // Configurations that lsusb reported as unreadable. check_whole adds them to those that were
    // read, so a device naming 2 configurations with 1 read and 1 failed does not count as cut
    // short.
    size_t config_read_errors = 0;
    std::optional<std::string> negotiated_speed;
    std::optional<uint32_t> vendor, product, cls, subclass, protocol, config_count;
    std::optional<std::string> bcd_usb;
    // bcdUSB stays text until read_version splits it, so its own line is kept for the message.
    line_place bcd_at{};
    std::string manufacturer, product_name, serial;
    std::vector<raw_config> configs;
    std::optional<uint32_t> hub_ports;
    std::vector<port_state> port_states;
    std::optional<uint32_t> status;
    // The address alone settles a root hub; for another device a class that was not read counts as
    // no hub.
    bool is_hub() const { return address == ROOT_HUB_ADDRESS || (cls && *cls == HUB_CLASS); }
};

// The reader's state: the descriptor to which the following "key value" lines belong. It matters
// because the same key can appear under several headings.
enum class section { none, device, config, interface, hub, port_status, status, other };

// "Bus 004 Device 003: ID 1d57:0001 Xenta". A line of that shape whose numbers do not fit is refused.
bool read_bus_line(const line_place& at, const std::string& text, uint32_t& bus, uint32_t& address) {
    if (!starts_with(text, "Bus ")) return false;
    const std::vector<std::string> w = words_of(text);
    // The shortest match is "Bus 004 Device 003: ID 1d57:0001", six words. At least two characters
    // in the fourth leave something to read once the colon is dropped. A line that fails here is
    // not an error; the caller tries it as other text.
    if (w.size() < 6 || w[2] != "Device" || w[3].size() < 2 || w[3].back() != ':' || w[4] != "ID" || w[5].find(':') == std::string::npos) {
        return false;
    }
    // Read as decimal on purpose, since lsusb pads these numbers with zeros: "Bus 010" is bus 10.
    bus = number_field(at, "Bus", w[1], 1, BUS_MAX, number_base::decimal);
    address = number_field(at, "Device", std::string_view(w[3]).substr(0, w[3].size() - 1), devices::USB_FIRST_ADDRESS,
                           devices::USB_LAST_ADDRESS, number_base::decimal);
    return true;
}

// The text after a string descriptor's index: "iProduct 2 EHCI Host Controller" gives "EHCI Host Controller".
std::string string_value(const std::vector<std::string>& words) {
    // Starts at the third word, after the key and the index, so "iSerial 0" gives an empty text.
    // The words are joined with one space, whatever blanks stood between them.
    std::string text;
    for (size_t k = 2; k < words.size(); ++k) text += (text.empty() ? "" : " ") + words[k];
    return text;
}

class verbose_reader {
public:
    explicit verbose_reader(const named_text& input) : input_(input) {}

    // Counts blank lines too, so that the numbers in messages match the text. Devices pile up in a
    // member, so a reader serves for one call, and stray_not_opened has its final value after it.
    std::vector<raw_device> read() {
        std::istringstream in(input_.text);
        size_t number = 0;
        for (std::string raw; std::getline(in, raw);) {
            ++number;
            line(line_place{&input_.name, number}, trim(raw));
        }
        if (devices_.empty()) {
            throw import_error(input_.name, "no \"Bus NNN Device NNN: ID vvvv:pppp\" line: not lsusb -v output");
        }
        return devices_;
    }

    // "Couldn't open device" lines that could not be tied to a device; import_lsusb adds them to
    // the devices marked not_opened.
    size_t stray_not_opened = 0;

private:
    // Sorts one trimmed line. The order of the tests matters: a bus line starts a new device
    // whatever came before, the special messages come next, then headings, and what is left is a
    // field of the current section.
    void line(const line_place& at, const std::string& text) {
        if (text.empty()) return;
        uint32_t bus = 0, address = 0;
        if (read_bus_line(at, text, bus, address)) {
            raw_device d;
            d.at = at;
            d.bus = bus;
            d.address = address;
            devices_.push_back(d);
            // Without this reset, a field line following the bus line would be read in the
            // previous device's section and would look for a configuration that the new device
            // does not have yet.
            section_ = section::none;
            return;
        }
        if (starts_with(text, "Couldn't open device")) {
            // The message belongs to a device only directly after its bus line, before a heading.
            // Elsewhere, as when error output was captured separately from the listing, its place
            // tells nothing and it is just counted.
            if (!devices_.empty() && section_ == section::none) devices_.back().not_opened = true;
            else ++stray_not_opened;
            return;
        }
        if (devices_.empty()) return;   // a shell prompt or a title before the first device
        raw_device& d = devices_.back();
        if (starts_with(text, "couldn't get configuration descriptor")) {
            ++d.config_read_errors;
            return;
        }
        if (starts_with(text, "Negotiated speed:")) {
            d.negotiated_speed = trim(text.substr(17));
            return;
        }
        // Stands before the colon test below, because a bare "Device Status:" would pass there as
        // a heading and its missing value would go unnoticed. The lines that spell out the status
        // bits then fall into a section whose fields are ignored.
        if (starts_with(text, "Device Status:")) {
            section_ = section::status;
            const std::vector<std::string> w = words_of(text.substr(14));
            if (w.empty()) fail_at(at, "Device Status without its value");
            d.status = number_field(at, "Device Status", w[0], WORD_MAX);
            return;
        }
        // A colon at the end marks a heading; `text` is not empty here, so back() is valid.
        if (text.back() == ':') {
            header(at, text.substr(0, text.size() - 1), d);
            return;
        }
        field(at, text, d);
    }

    // Switches the section, and adds a record where a descriptor can occur more than once. The
    // record is added together with the switch, which is what lets field() use back() on the
    // lists.
    void header(const line_place& at, const std::string& name, raw_device& d) {
        if (name == "Device Descriptor") {
            section_ = section::device;
        } else if (name == "Configuration Descriptor") {
            section_ = section::config;
            d.configs.push_back(raw_config{at, {}, {}, {}, {}, {}});
        } else if (name == "Interface Descriptor") {
            // A setting is stored inside its configuration, so one that comes before any
            // configuration has no owner.
            if (d.configs.empty()) fail_at(at, "an Interface Descriptor outside any Configuration Descriptor");
            section_ = section::interface;
            d.configs.back().settings.push_back(raw_setting{at, {}, {}, {}, {}, {}});
        } else if (name == "Hub Descriptor") {
            section_ = section::hub;
        } else if (name == "Hub Port Status") {
            section_ = section::port_status;
        } else {
            // Other headings must end the current section too. A "Device Qualifier" block, for
            // one, repeats bcdUSB and bDeviceClass, which would otherwise overwrite the device's
            // own values.
            section_ = section::other;
        }
    }

    void field(const line_place& at, const std::string& text, raw_device& d) {
        const std::vector<std::string> w = words_of(text);
        if (w.empty()) return;
        const std::string& key = w[0];
        const std::string value = w.size() > 1 ? w[1] : "";
        switch (section_) {
        case section::device: device_field(at, key, value, w, d); break;
        case section::config: config_field(at, key, value, d.configs.back()); break;
        case section::interface: setting_field(at, key, value, d.configs.back().settings.back()); break;
        case section::hub:
            if (key == "nNbrPorts") d.hub_ports = number_field(at, key, value, BYTE_MAX);
            break;
        case section::port_status: port_field(at, w, d); break;
        default: break;
        }
    }

    // Keys not named here are passed over, so added lsusb lines do no harm. String fields take the
    // whole word list, since their text can hold blanks.
    void device_field(const line_place& at, const std::string& key, const std::string& value,
                      const std::vector<std::string>& w, raw_device& d) {
        if (key == "idVendor") d.vendor = number_field(at, key, value, WORD_MAX);
        else if (key == "idProduct") d.product = number_field(at, key, value, WORD_MAX);
        else if (key == "bDeviceClass") d.cls = number_field(at, key, value, BYTE_MAX);
        else if (key == "bDeviceSubClass") d.subclass = number_field(at, key, value, BYTE_MAX);
        else if (key == "bDeviceProtocol") d.protocol = number_field(at, key, value, BYTE_MAX);
        else if (key == "bNumConfigurations") d.config_count = number_field(at, key, value, BYTE_MAX);
        else if (key == "bcdUSB") {
            d.bcd_usb = value;
            d.bcd_at = at;
        } else if (key == "iManufacturer") d.manufacturer = string_value(w);
        else if (key == "iProduct") d.product_name = string_value(w);
        else if (key == "iSerial") d.serial = string_value(w);
    }

    static void config_field(const line_place& at, const std::string& key, const std::string& value, raw_config& c) {
        if (key == "bConfigurationValue") c.value = number_field(at, key, value, BYTE_MAX);
        else if (key == "bmAttributes") c.attributes = number_field(at, key, value, BYTE_MAX);
        else if (key == "bNumInterfaces") c.interface_count = number_field(at, key, value, BYTE_MAX);
        else if (key == "MaxPower") {
            // Three characters are the least that leave a digit before the unit; "100mA" gives
            // 100.
            if (value.size() < 3 || value.substr(value.size() - 2) != "mA") fail_at(at, "MaxPower: " + devices::quote_text(value) + " is not NNNmA");
            c.power_ma = number_field(at, key, value.substr(0, value.size() - 2), WORD_MAX);
        }
    }

    static void setting_field(const line_place& at, const std::string& key, const std::string& value, raw_setting& s) {
        if (key == "bInterfaceNumber") s.number = number_field(at, key, value, BYTE_MAX);
        else if (key == "bAlternateSetting") s.alternate = number_field(at, key, value, BYTE_MAX);
        else if (key == "bInterfaceClass") s.cls = number_field(at, key, value, BYTE_MAX);
        else if (key == "bInterfaceSubClass") s.subclass = number_field(at, key, value, BYTE_MAX);
        else if (key == "bInterfaceProtocol") s.protocol = number_field(at, key, value, BYTE_MAX);
    }

    // "Port 2: 0000.0303 lowspeed power enable connect"
    static void port_field(const line_place& at, const std::vector<std::string>& w, raw_device& d) {
        // A line of another shape is skipped, not refused.
        if (w.size() < 3 || w[0] != "Port" || w[1].back() != ':') return;
        port_state p;
        p.port = number_field(at, "Port", std::string_view(w[1]).substr(0, w[1].size() - 1), 1, PORT_MAX, number_base::decimal);
        // Starts after the port number and the status bits, at the words that name them. In the
        // line above, "lowspeed" and "connect" make port 2 a connected low-speed port.
        for (size_t k = 3; k < w.size(); ++k) {
            p.connected = p.connected || w[k] == "connect";
            p.low_speed = p.low_speed || w[k] == "lowspeed";
        }
        d.port_states.push_back(p);
    }

    const named_text& input_;
    std::vector<raw_device> devices_;
    section section_ = section::none;
};

// What `lsusb -t` tells of one device.
struct tree_device {
    // Line numbers start at 1, so 0 marks an entry that was just created.
    size_t line = 0;          // where the text first names it
    uint32_t parent = 0;      // 0 for the root hub
    uint32_t port = 0;
    std::string speed;        // "1.5M", "12M", "480M"
    std::map<uint32_t, std::string> drivers;   // interface number -> driver ("[none]" when none is bound)
};

struct tree_bus {
    line_place at;
    std::string driver;       // the host controller's driver
    std::optional<uint32_t> ports;
    std::map<uint32_t, tree_device> devices;
};

// "Bus 04.Port 1: Dev 1, Class=root_hub, Driver=uhci_hcd/2p, 12M" or "Port 001: Dev 002, If 0, ..., 480M"
struct tree_line {
    uint32_t bus_or_port = 0, dev = 0;
    std::optional<uint32_t> interface;
    std::string driver, speed;
};

// The runs of digits of `text` where `shape` has '#', when the rest of `text` is `shape`'s own text:
// "Bus 04.Port 1: Dev 1" in the shape "Bus #.Port #: Dev #" gives "04", "1", "1".
std::optional<std::vector<std::string_view>> digit_runs(std::string_view text, std::string_view shape) {
    // The results are views into `text`, so they are valid as long as the caller keeps that
    // string.
    std::vector<std::string_view> runs;
    size_t at = 0;
    for (const char c : shape) {
        if (c != '#') {
            if (at >= text.size() || text[at] != c) return std::nullopt;
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        // A '#' needs at least one digit, so "Bus .Port 1: Dev 1" does not match.
        if (at == start) return std::nullopt;
        runs.push_back(text.substr(start, at - start));
    }
    if (at != text.size()) return std::nullopt;
    return runs;
}

// A line of the wrong shape gives nullopt; one of the right shape whose numbers do not fit is refused.
std::optional<tree_line> read_tree_line(const line_place& at, const std::string& text, bool root) {
    std::vector<std::string> parts;
    // Cuts at each comma followed by a blank. The last part runs to the end of the text, so a line
    // without a comma still gives one part and parts[0] exists.
    for (size_t start = 0;;) {
        const size_t comma = text.find(", ", start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    tree_line t;
    const auto runs = digit_runs(parts[0], root ? "Bus #.Port #: Dev #" : "Port #: Dev #");
    if (!runs) return std::nullopt;
    const auto decimal = [&](const char* key, std::string_view digits, uint32_t low, uint32_t high) {
        return number_field(at, key, digits, low, high, number_base::decimal);
    };
    // A root line has three runs, of which the middle one only has to be there; the device number
    // is the last run in both shapes.
    t.bus_or_port = root ? decimal("Bus", (*runs)[0], 1, BUS_MAX) : decimal("Port", (*runs)[0], 0, PORT_MAX);
    t.dev = decimal("Dev", runs->back(), devices::USB_FIRST_ADDRESS, devices::USB_LAST_ADDRESS);
    for (size_t k = 1; k < parts.size(); ++k) {
        const std::string p = trim(parts[k]);
        if (starts_with(p, "If ")) {
            // Probed first so that an interface that is no number counts as a wrong shape, while a
            // number above 255 is refused by the next line with its reason.
            if (!read_number(std::string_view(p).substr(3), number_base::decimal)) return std::nullopt;
            t.interface = decimal("If", std::string_view(p).substr(3), 0, BYTE_MAX);
        } else if (starts_with(p, "Driver=")) {
            t.driver = p.substr(7);
        } else if (k + 1 == parts.size()) {
            // The speed has no label and is recognised as the last part; other parts without a
            // known label, such as the class, are dropped.
            t.speed = p;
        }
    }
    if (t.speed.empty() || t.speed.back() != 'M') return std::nullopt;
    return t;
}

// Puts the device of a line under `parent` (the last device of `chain`, the hubs above the line, or the
// root hub), refusing a place no bus can have: a device below itself, one device on two ports, two
// devices on one port.
void place_in_tree(const line_place& at, tree_bus& bus, const std::vector<uint32_t>& chain, const tree_line& t, uint32_t parent) {
    const std::string name = "device " + std::to_string(t.dev);
    // `chain` holds just the hubs above this line, so finding the device there means a loop, which
    // no walk from a device up to its root hub could leave.
    if (t.dev == ROOT_HUB_ADDRESS || std::find(chain.begin(), chain.end(), t.dev) != chain.end()) {
        fail_at(at, name + " stands below itself: " + (t.dev == ROOT_HUB_ADDRESS ? "address 1 is the root hub's" : "its hub chain loops"));
    }
    const auto same = bus.devices.find(t.dev);
    // The same device may come again for its next interface, but only at the same parent and port.
    if (same != bus.devices.end() && (same->second.parent != parent || same->second.port != t.bus_or_port)) {
        fail_at(at, name + " is on port " + std::to_string(t.bus_or_port) + " of device " + std::to_string(parent) +
                        " here and on port " + std::to_string(same->second.port) + " of device " + std::to_string(same->second.parent) +
                        " at line " + std::to_string(same->second.line) + ": one device is on one port");
    }
    // Needed at a device's first line alone, since later ones were just found to repeat its place.
    // The scan keeps each port to one device.
    if (same == bus.devices.end()) {
        for (const auto& [address, other] : bus.devices) {
            if (other.parent == parent && other.port == t.bus_or_port) {
                fail_at(at, name + " is on port " + std::to_string(t.bus_or_port) + " of device " + std::to_string(parent) +
                                ", which holds device " + std::to_string(address) + " since line " + std::to_string(other.line));
            }
        }
    }
    tree_device& d = bus.devices[t.dev];
    if (d.line == 0) d.line = at.number;
    d.parent = parent;
    d.port = t.bus_or_port;
    d.speed = t.speed;
    // read_tree has refused lines without an interface number, so it is set. Each line of the
    // device adds its interface here.
    d.drivers[*t.interface] = t.driver;
}

std::map<uint32_t, tree_bus> read_tree(const named_text& input) {
    std::map<uint32_t, tree_bus> buses;
    std::istringstream in(input.text);
    size_t number = 0;
    // Points into the map, whose elements stay where they are when further buses are added.
    tree_bus* bus = nullptr;
    std::vector<uint32_t> stack;   // the device at each depth below the root hub
    for (std::string raw; std::getline(in, raw);) {
        const line_place at{&input.name, ++number};
        const std::string text = trim(raw);
        // The ID lines stand under devices and buses alike and must be dropped before the shape
        // tests, which would refuse them.
        if (text.empty() || starts_with(text, "ID ")) continue;   // -tv adds an ID line under each device
        if (starts_with(text, "/:")) {
            const auto t = read_tree_line(at, trim(text.substr(2)), true);
            if (!t) fail_at(at, "not a bus line of lsusb -t (\"/:  Bus 01.Port 1: Dev 1, Class=root_hub, Driver=..., 480M\")");
            if (buses.count(t->bus_or_port) != 0) fail_at(at, "bus " + std::to_string(t->bus_or_port) + " given twice");
            // Creates the bus; the test above has made sure that the number is new, so nothing is
            // merged.
            bus = &buses[t->bus_or_port];
            bus->at = at;
            // "uhci_hcd/2p" is split into the driver "uhci_hcd" and the count "2": from 11
            // characters the slash at 8, what stands before it, and the "p" are taken off. Without
            // a slash the whole text is the driver, and the number of ports stays unknown.
            const size_t slash = t->driver.rfind('/');
            bus->driver = t->driver.substr(0, slash);
            if (slash != std::string::npos && t->driver.back() == 'p') {
                const std::string_view count = std::string_view(t->driver).substr(slash + 1, t->driver.size() - slash - 2);
                if (read_number(count, number_base::decimal)) bus->ports = number_field(at, "Driver ports", count, 0, PORT_MAX, number_base::decimal);
            }
            // Hubs of the previous bus must not serve as parents on this one.
            stack.clear();
            continue;
        }
        // Searched in the untrimmed line, because the column of the branch mark is what tells the
        // depth.
        const size_t branch = raw.find("|__ ");
        if (branch == std::string::npos) {
            if (bus == nullptr) continue;   // text before the first bus
            fail_at(at, "not a line of lsusb -t");
        }
        if (bus == nullptr) fail_at(at, "a device line before any \"/:  Bus\" line");
        const auto t = read_tree_line(at, trim(raw.substr(branch + 4)), false);
        if (!t || !t->interface) fail_at(at, "not a device line of lsusb -t (\"|__ Port 1: Dev 2, If 0, Class=..., Driver=..., 12M\")");
        // Column 4 gives depth 0 and column 8 depth 1. Column 0 wraps round to a huge number,
        // which the next test refuses as deeper than the stack.
        const size_t depth = branch / 4 - 1;   // the root hub's children stand at column 4
        if (branch % 4 != 0 || depth > stack.size()) fail_at(at, "the line's indentation fits no hub above it");
        // Drops the previous device at this depth and what hung below it. With devices 2 and 3 on
        // the stack, a line at depth 1 leaves device 2, which becomes the parent; the line's own
        // device then takes the place of 3. A further interface of the same device thus replaces
        // it with itself.
        stack.resize(depth);
        const uint32_t parent = depth == 0 ? ROOT_HUB_ADDRESS : stack.back();
        place_in_tree(at, *bus, stack, *t, parent);
        stack.push_back(t->dev);
    }
    if (buses.empty()) throw import_error(input.name, "no \"/:  Bus\" line: not lsusb -t output");
    return buses;
}

std::string bus_place(uint32_t bus, uint8_t index) {
    return "bus " + std::to_string(bus) + " (host " + std::to_string(index) + ")";
}

std::string device_place(const raw_device& d) {
    return "bus " + std::to_string(d.bus) + " device " + std::to_string(d.address);
}

// bcdUSB "2.01" is 0201h: major 2, minor 0 (the third digit has no place in the driver's answer).
void read_version(const raw_device& raw, usb_device& d, note_book& notes) {
    const std::string& text = *raw.bcd_usb;
    const size_t dot = text.find('.');
    // The digits are read as hexadecimal and turned back into decimal below: "10" reads as 16, and
    // 16 / 16 * 10 + 0 gives 10. More than two digits, or none of these forms, is refused.
    const auto major = dot == std::string::npos || dot > 2 ? std::nullopt : read_number(text.substr(0, dot), number_base::hexadecimal);
    const std::string minor_digits = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto minor = minor_digits.size() == 2 ? read_number(minor_digits, number_base::hexadecimal) : std::nullopt;
    if (!major || !minor) fail_at(raw.bcd_at, "bcdUSB: " + devices::quote_text(text) + " is not a version like 2.00");
    const uint32_t major_value = static_cast<uint32_t>(*major / 16 * 10 + *major % 16);
    if (major_value > VERSION_PART_MAX) fail_at(raw.bcd_at, "bcdUSB: " + devices::text_piece(text) + " has a major version above 15");
    d.usb_major = static_cast<uint8_t>(major_value);
    // The high digit of the two after the dot: "2.10" gives 1.
    d.usb_minor = static_cast<uint8_t>(*minor >> 4);
    // A note is written only when the dropped digit says something, so "2.00" gives none.
    if ((*minor & 0x0F) != 0) {
        notes.add("usb_version " + std::to_string(d.usb_major) + "." + std::to_string(d.usb_minor) + " from bcdUSB " + text,
                  device_place(raw), "the driver's answer has one digit for the minor version");
    }
}

// Names the device's bus line as the place, since a missing line has no number of its own.
void require(const raw_device& d, const std::optional<uint32_t>& value, const char* key) {
    if (!value) {
        fail_at(d.at, device_place(d) + " has no " + std::string(key) +
                          " in its Device Descriptor: the text is cut short, or it is lsusb without -v");
    }
}

void require(const line_place& at, const std::optional<uint32_t>& value, const char* key, const char* descriptor) {
    if (!value) fail_at(at, std::string("the ") + descriptor + " has no " + key + ": the text is cut short");
}

// Every descriptor that the device's text begins is whole; a text that ends inside one is refused.
void check_whole(const raw_device& d) {
    require(d, d.vendor, "idVendor");
    require(d, d.product, "idProduct");
    require(d, d.cls, "bDeviceClass");
    require(d, d.subclass, "bDeviceSubClass");
    require(d, d.protocol, "bDeviceProtocol");
    // There is no number to pass for bcdUSB, so an empty value is given to reach the same message.
    if (!d.bcd_usb) require(d, std::nullopt, "bcdUSB");
    // More configurations than named are accepted; only a shortage shows that text was lost.
    if (d.config_count && d.configs.size() + d.config_read_errors < *d.config_count) {
        fail_at(d.at, device_place(d) + " names " + std::to_string(*d.config_count) + " configurations and the text has " +
                          std::to_string(d.configs.size()) + ": the text is cut short");
    }
    for (const raw_config& c : d.configs) {
        require(c.at, c.value, "bConfigurationValue", "Configuration Descriptor");
        require(c.at, c.attributes, "bmAttributes", "Configuration Descriptor");
        require(c.at, c.power_ma, "MaxPower", "Configuration Descriptor");
        require(c.at, c.interface_count, "bNumInterfaces", "Configuration Descriptor");
        // Counts interfaces, not settings: interface 1 with alternate settings 0 to 3 adds one
        // number, so a missing interface is not hidden by another's settings.
        std::set<uint32_t> numbers;
        for (const raw_setting& s : c.settings) {
            require(s.at, s.number, "bInterfaceNumber", "Interface Descriptor");
            require(s.at, s.alternate, "bAlternateSetting", "Interface Descriptor");
            require(s.at, s.cls, "bInterfaceClass", "Interface Descriptor");
            require(s.at, s.subclass, "bInterfaceSubClass", "Interface Descriptor");
            require(s.at, s.protocol, "bInterfaceProtocol", "Interface Descriptor");
            numbers.insert(*s.number);
        }
        if (numbers.size() < *c.interface_count) {
            fail_at(c.at, "the configuration names " + std::to_string(*c.interface_count) + " interfaces and the text has " +
                              std::to_string(numbers.size()) + ": the text is cut short");
        }
    }
}

// The values were limited to a byte when read, so the casts lose nothing. Ownership and the active
// setting are decided later, by place_from_tree and import_lsusb.
void add_interfaces(const raw_config& config, const raw_device& raw, usb_device& d) {
    for (const raw_setting& s : config.settings) {
        const usb_setting setting{static_cast<uint8_t>(*s.alternate), static_cast<uint8_t>(*s.cls),
                                  static_cast<uint8_t>(*s.subclass), static_cast<uint8_t>(*s.protocol), false, false};
        if (!add_setting(d, static_cast<uint8_t>(*s.number), setting)) {
            fail_at(s.at, device_place(raw) + ": interface " + std::to_string(*s.number) + " has alternate setting " +
                              std::to_string(*s.alternate) + " twice");
        }
    }
}

// The fields that the device's own descriptors give.
usb_device device_from_descriptors(const raw_device& raw, note_book& notes) {
    usb_device d;
    d.address = static_cast<uint8_t>(raw.address);
    d.vendor = static_cast<uint16_t>(*raw.vendor);
    d.product = static_cast<uint16_t>(*raw.product);
    d.cls = static_cast<uint8_t>(*raw.cls);
    d.subclass = static_cast<uint8_t>(*raw.subclass);
    d.protocol = static_cast<uint8_t>(*raw.protocol);
    read_version(raw, d, notes);
    const std::string place = device_place(raw);
    if (!raw.config_count) {
        notes.add("configurations counted in the text", place,
                  "the Device Descriptor has no bNumConfigurations line (a publisher who masks serial numbers may leave \"--\" instead)");
    }
    // Returns early, because the power, wakeup and interface fields below are taken from a
    // configuration; they keep the model's defaults.
    if (raw.configs.empty()) {
        d.configuration = 0;
        notes.add("configuration 0 and no interfaces", place, "the text has no Configuration Descriptor");
        return d;
    }
    const raw_config& config = raw.configs.front();
    if (raw.configs.size() > 1) {
        notes.add("configuration " + std::to_string(*config.value) + ", the first of " + std::to_string(raw.configs.size()),
                  place, "lsusb does not show which configuration is active");
    }
    d.configuration = static_cast<uint8_t>(*config.value);
    d.power_ma = static_cast<uint16_t>(*config.power_ma);
    // Both flags come from one byte: 0xC0 means self powered, 0xA0 remote wakeup, and 0xE0 both.
    d.power_flag = (*config.attributes & CONFIG_SELF_POWERED) != 0;
    d.wakeup_capable = (*config.attributes & CONFIG_REMOTE_WAKEUP) != 0;
    // The status tells whether wakeup is switched on now, which is apart from the configuration's
    // statement that the device can do it.
    if (raw.status) {
        d.wakeup_enabled = (*raw.status & STATUS_REMOTE_WAKEUP_ENABLED) != 0;
    } else {
        notes.add("wakeup_enabled false", place, raw.not_opened ? "no Device Status (lsusb could not open the device)"
                                                               : "no Device Status in the text");
    }
    add_interfaces(config, raw, d);
    return d;
}

// Hub, port and speed of the devices of one bus when no lsusb -t text covers it, from the Hub Port
// Status lines, where each device is on a connected port: the root hub's connected ports hold its
// devices one to one; or, on a bus with one hub besides the root hub and one connected root port,
// that hub is on that port and its own connected ports hold the other devices one to one. Where
// a hub has more than one such port, its devices are taken onto them in the order of their
// addresses, and a note says so.
class untreed_bus {
public:
    // Decides the whole bus at once, since a device's port follows from how many devices and ports
    // there are. `devices` must be in address order and must outlive this object, which keeps
    // pointers to them. place() later reads the outcome for each device.
    untreed_bus(const std::vector<const raw_device*>& devices, note_book& notes) : notes_(notes) {
        std::vector<const raw_device*> children, hubs;
        for (const raw_device* d : devices) {
            if (d->address == ROOT_HUB_ADDRESS) {
                root_ = d;
                continue;
            }
            children.push_back(d);
            if (d->is_hub()) hubs.push_back(d);
        }
        if (root_ == nullptr) {
            unplaced_ = "the text has no root hub (device 1) of the bus and no lsusb -t";
            return;
        }
        const std::vector<port_state> root_ports = connected(*root_);
        if (hubs.empty()) {
            // When the counts differ, neither spots_ nor unplaced_ is filled; place() takes that
            // as "on the root hub, port unknown".
            if (root_ports.size() == children.size()) put_on(*root_, root_ports, children);
            return;
        }
        const raw_device* hub = hubs.front();
        std::vector<const raw_device*> behind;
        for (const raw_device* d : children) {
            if (d != hub) behind.push_back(d);
        }
        const std::vector<port_state> hub_ports = connected(*hub);
        // An empty port list is tested apart from the counts: a hub whose status was not shown
        // would otherwise look like a hub with nothing connected, and match when no other device
        // is there.
        if (hubs.size() > 1 || root_ports.size() != 1 || hub->port_states.empty() || hub_ports.size() != behind.size()) {
            unplaced_ = "the bus has more hubs than its root hub, its Hub Port Status lines do not tell which device is on which, "
                        "and no lsusb -t does";
            return;
        }
        put_on(*root_, root_ports, {hub});
        put_on(*hub, hub_ports, behind);
    }

    void place(const raw_device& raw, usb_device& d) const {
        // Compares the records' addresses in memory, so place() must get the very records that the
        // constructor was given.
        if (&raw == root_) return;
        const std::string where = device_place(raw);
        // Three outcomes are told apart from here on: no hub known for the bus, the root hub known
        // but not the port, and a port found.
        if (!unplaced_.empty()) {
            notes_.add("hub none", where, unplaced_);
            speed_unknown(raw, d, where);
            return;
        }
        const auto it = spots_.find(&raw);
        if (it == spots_.end()) {
            d.hub_address = ROOT_HUB_ADDRESS;
            d.hub_port = 0;
            notes_.add("hub.port 0", where, root_->port_states.empty()
                                                ? "the text shows no Hub Port Status of the root hub, and no lsusb -t"
                                                : "the root hub's connected ports do not match its devices one to one, and no lsusb -t");
            // The device is on one of the connected ports; when they all agree on the speed, so does the device.
            const std::vector<port_state> ports = connected(*root_);
            // With connected ports that are all low speed, the device is low speed whichever port
            // it has. If they differ, or the device's own speed was shown, speed_unknown settles
            // it.
            if (!raw.negotiated_speed && !ports.empty() && same_speed(ports)) {
                d.low_speed = ports.front().low_speed;
                return;
            }
            speed_unknown(raw, d, where);
            return;
        }
        const spot& s = it->second;
        d.hub_address = static_cast<uint8_t>(s.hub->address);
        d.hub_port = static_cast<uint8_t>(s.port.port);
        if (s.guessed) {
            notes_.add("hub.port", where + " (port " + std::to_string(d.hub_port) + ")",
                       s.hub == root_ ? "the root hub's connected ports taken in the order of the device addresses (lsusb -t tells which is which)"
                                      : "the hub's connected ports taken in the order of the device addresses (lsusb -t tells which is which)");
        }
        // The speed negotiated by the device itself comes before the port's flag, as it does not
        // depend on a guessed port.
        if (raw.negotiated_speed) {
            d.low_speed = starts_with(*raw.negotiated_speed, "Low Speed");
            return;
        }
        d.low_speed = s.port.low_speed;
        // A guessed port needs no note for the speed when the ports agree, because a wrong guess
        // would give the same value.
        if (s.guessed && !s.speeds_agree) {
            notes_.add("low_speed " + std::string(d.low_speed ? "true" : "false"), where,
                       "the speed of the port its address order gives (its hub's connected ports differ in speed)");
        }
    }

private:
    struct spot {
        const raw_device* hub;
        port_state port;
        bool guessed;        // more than one port was open to the device
        bool speeds_agree;   // every port open to it has the same speed
    };

    // Keeps the order of the text's port lines, on which the matching by address order rests.
    static std::vector<port_state> connected(const raw_device& hub) {
        std::vector<port_state> out;
        for (const port_state& p : hub.port_states) {
            if (p.connected) out.push_back(p);
        }
        return out;
    }

    static bool same_speed(const std::vector<port_state>& ports) {
        return std::all_of(ports.begin(), ports.end(), [&](const port_state& p) { return p.low_speed == ports.front().low_speed; });
    }

    // `devices` (in address order) onto the connected `ports` of `hub` (in port order), one to one.
    void put_on(const raw_device& hub, const std::vector<port_state>& ports, const std::vector<const raw_device*>& devices) {
        // The callers have checked that there are as many ports as devices, which keeps ports[k]
        // in range. A single device has one possible port and is no guess; with two, addresses 2
        // and 3 on ports 1 and 4 give 2 on port 1 and 3 on port 4, marked as guessed.
        for (size_t k = 0; k < devices.size(); ++k) spots_[devices[k]] = spot{&hub, ports[k], devices.size() > 1, same_speed(ports)};
    }

    void speed_unknown(const raw_device& raw, usb_device& d, const std::string& where) const {
        if (raw.negotiated_speed) {
            d.low_speed = starts_with(*raw.negotiated_speed, "Low Speed");
            return;
        }
        notes_.add("low_speed false", where, "the text does not show the device's speed");
    }

    note_book& notes_;
    const raw_device* root_ = nullptr;
    std::string unplaced_;   // why no device of the bus has a hub
    std::map<const raw_device*, spot> spots_;
};

bool pci_slot_name(const std::string& text) {
    // "0000:00:1d.0" fills four fields and leaves nothing for the fifth, so the result is 4. Text
    // after the function number is caught by the last field and makes it 5, and an ordinary serial
    // stops earlier.
    unsigned domain = 0, bus = 0, slot = 0, function = 0;
    char end = 0;
    return std::sscanf(text.c_str(), "%4x:%2x:%2x.%1x%c", &domain, &bus, &slot, &function, &end) == 4;
}

constexpr uint16_t LINUX_USB2_ROOT_HUB = 0x0002;
constexpr uint16_t LINUX_USB3_ROOT_HUB = 0x0003;

// Reads vendor and product without testing them, so it is for records that passed check_whole.
bool is_root_hub(const raw_device& d, uint16_t product) {
    return d.address == ROOT_HUB_ADDRESS && *d.vendor == LINUX_ROOT_HUB_VENDOR && *d.product == product;
}

// `usb3_anywhere`: the text has a 3.0 root hub on some bus. An xHCI controller shows a 2.0 root hub
// beside its 3.0 one, so a 2.0 root hub is EHCI's only where no 3.0 root hub is seen.
usb_host host_from(uint32_t bus_number, uint8_t index, const std::vector<const raw_device*>& devices,
                   const tree_bus* tree, bool tree_given, bool usb3_anywhere, note_book& notes) {
    usb_host h;
    h.index = index;
    const std::string place = bus_place(bus_number, index);
    const raw_device* root = nullptr;
    for (const raw_device* d : devices) {
        if (d->address == ROOT_HUB_ADDRESS) root = d;
    }
    // The sources of the type go from the most direct to the least: the driver's name, the root
    // hub's strings, then its product ID. A later source is asked only while the type is still
    // unknown.
    if (tree != nullptr) h.type = host_type_from_name(tree->driver);
    if (h.type == devices::USB_HOST_UNKNOWN && root != nullptr) {
        h.type = host_type_from_name(root->product_name + " " + root->manufacturer);
        if (h.type == devices::USB_HOST_UNKNOWN && is_root_hub(*root, LINUX_USB3_ROOT_HUB)) h.type = devices::USB_HOST_XHCI;
        if (h.type == devices::USB_HOST_UNKNOWN && is_root_hub(*root, LINUX_USB2_ROOT_HUB) && !usb3_anywhere) {
            h.type = devices::USB_HOST_EHCI;
            notes.add("type 3 (EHCI)", place, "its root hub is a 2.0 root hub (1D6Bh:0002h) and the text has no 3.0 root hub, "
                                              "which an xHCI controller would show beside it");
        }
    }
    if (h.type == devices::USB_HOST_UNKNOWN) {
        notes.add("type 0 (unknown)", place, tree != nullptr ? "the host driver " + devices::quote_text(tree->driver) + " names no controller type"
                                                             : "the text names no controller (the root hub's strings or lsusb -t would)");
    }
    note_host_type(h.type, place, notes);
    // The tree's count comes first because it is there even when lsusb could not read the hub
    // descriptor. Both counts were limited to 255 when read.
    if (tree != nullptr && tree->ports) {
        h.root_ports = static_cast<uint8_t>(*tree->ports);
    } else if (root != nullptr && root->hub_ports) {
        h.root_ports = static_cast<uint8_t>(*root->hub_ports);
    } else {
        notes.add("root_ports 0", place, root == nullptr ? "the text has no root hub (device 1) of the bus"
                                                         : "the root hub has no Hub Descriptor in the text (lsusb was run without root?)");
    }
    const std::string serial = root != nullptr ? root->serial : "";
    // Linux gives a root hub its controller's bus name as the serial, so a PCI slot there shows a
    // PCI host. Another name shows that it is none; an empty or masked serial leaves PCI as the
    // assumption.
    if (pci_slot_name(serial)) {
        h.pci = true;
    } else if (!serial.empty() && serial != "--") {
        h.pci = false;
        notes.add("pci false", place, "the root hub's serial " + devices::quote_text(serial) + " names no PCI slot");
    } else {
        notes.add("pci true", place, "the text does not tell the host's bus (the root hub's serial would name a PCI slot)");
    }
    notes.add("irq 0", place, "lsusb shows no IRQ");
    notes.add("pci_vendor 0000h, pci_device 0000h", place, "lsusb shows no PCI IDs of a host");
    // Separates a tree that lacks this bus from no tree at all, which needs no such note.
    if (tree_given && tree == nullptr) notes.add("the lsusb -t text has no bus " + std::to_string(bus_number) + ": its topology comes from lsusb -v alone");
    return h;
}

void place_from_tree(const raw_device& raw, const tree_bus& tree, usb_device& d, note_book& notes) {
    if (raw.address == ROOT_HUB_ADDRESS) {
        // The tree's root line has no interface lines, so the drivers cannot be looked up as they
        // are for the other devices.
        for (usb_interface& i : d.interfaces) {
            for (usb_setting& s : i.settings) s.owned = true;
        }
        notes.add("owned true", device_place(raw), "a root hub is always bound to the hub driver; lsusb -t names only the host's driver");
        return;
    }
    const auto it = tree.devices.find(raw.address);
    const std::string where = device_place(raw);
    if (it == tree.devices.end()) {
        notes.add("hub none, low_speed false, owned false", where, "the device is not in the lsusb -t text");
        return;
    }
    const tree_device& t = it->second;
    d.hub_address = static_cast<uint8_t>(t.parent);
    d.hub_port = static_cast<uint8_t>(t.port);
    // The negotiated speed is preferred; otherwise the tree's "1.5M" means low speed, and other
    // speeds do not.
    d.low_speed = raw.negotiated_speed ? starts_with(*raw.negotiated_speed, "Low Speed") : t.speed == "1.5M";
    for (usb_interface& i : d.interfaces) {
        const auto driver = t.drivers.find(i.number);
        // Ownership is a matter of the interface, so each of its settings gets the same answer. An
        // interface that the tree does not list counts as having no driver.
        const bool owned = driver != t.drivers.end() && driver->second != "[none]" && !driver->second.empty();
        for (usb_setting& s : i.settings) s.owned = owned;
    }
}

// Without a slash, find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

bus_import import_lsusb(const named_text& verbose, const std::optional<named_text>& tree) {
    verbose_reader reader(verbose);
    // Stays unchanged to the end, as the lists built below hold pointers to its elements.
    const std::vector<raw_device> raw = reader.read();
    const std::map<uint32_t, tree_bus> trees = tree ? read_tree(*tree) : std::map<uint32_t, tree_bus>{};
    note_book notes;
    std::map<uint32_t, std::vector<const raw_device*>> buses;
    bool usb3_anywhere = false;
    for (size_t k = 0; k < raw.size(); ++k) {
        const raw_device& d = raw[k];
        // An address belongs to one device of a bus; two would make the parent of a port
        // ambiguous.
        for (const raw_device* other : buses[d.bus]) {
            if (other->address == d.address) fail_at(d.at, device_place(d) + " is given twice (first at line " + std::to_string(other->at.number) + ")");
        }
        // Must come before is_root_hub, which reads fields that this check makes sure of. The
        // search for a 3.0 root hub has to cover the whole text before the first host is built,
        // hence this separate pass.
        check_whole(d);
        usb3_anywhere = usb3_anywhere || is_root_hub(d, LINUX_USB3_ROOT_HUB);
        buses[d.bus].push_back(&d);
    }
    size_t not_opened = reader.stray_not_opened;
    for (const raw_device& d : raw) not_opened += d.not_opened ? 1 : 0;
    if (not_opened > 0) {
        notes.add("the text has " + std::to_string(not_opened) + " \"Couldn't open device\" line(s): lsusb ran without root, "
                  "so the Device Status, hub descriptors and strings of those devices are missing");
    }
    std::vector<uint32_t> numbers;
    // The map gives the bus numbers in rising order, so numbers[k] and indexes[k] belong together
    // in the loop below.
    for (const auto& [number, devices] : buses) numbers.push_back(number);
    const std::vector<uint8_t> indexes = host_indexes(numbers, verbose.name, notes);

    bus_import out;
    for (size_t k = 0; k < numbers.size(); ++k) {
        std::vector<const raw_device*>& devices = buses[numbers[k]];
        // Address order is what untreed_bus matches against the ports, and it also fixes the order
        // of devices in the host.
        std::sort(devices.begin(), devices.end(), [](const raw_device* a, const raw_device* b) { return a->address < b->address; });
        const auto tree_it = trees.find(numbers[k]);
        const tree_bus* bus_tree = tree_it == trees.end() ? nullptr : &tree_it->second;
        usb_host h = host_from(numbers[k], indexes[k], devices, bus_tree, tree.has_value(), usb3_anywhere, notes);
        // Built for a bus with a tree too, where its result is not used; it writes notes only in
        // place().
        const untreed_bus untreed(devices, notes);
        for (const raw_device* r : devices) {
            usb_device d = device_from_descriptors(*r, notes);
            if (bus_tree != nullptr) {
                place_from_tree(*r, *bus_tree, d, notes);
            } else {
                untreed.place(*r, d);
                notes.add("owned false", device_place(*r), "lsusb -v shows no drivers (lsusb -t does)");
            }
            for (usb_interface& i : d.interfaces) {
                for (usb_setting& s : i.settings) s.active = s.number == 0;
            }
            h.devices.push_back(d);
        }
        // Comes after the devices are added, since it searches the host's list. With no PCI IDs in
        // the text, it leaves the root hub's IDs as they are and notes them.
        root_hub_ids(h, false, bus_place(numbers[k], indexes[k]), notes);
        out.bus.hosts.push_back(h);
    }
    // Looks the other way round, for what the tree has and the verbose text lacks. Such devices
    // have no descriptors to build from, so they are reported and left out.
    for (const auto& [number, t] : trees) {
        if (buses.count(number) == 0) notes.add("bus " + std::to_string(number) + " of the lsusb -t text is not in the lsusb -v text: left out");
        for (const auto& entry : t.devices) {
            const uint32_t address = entry.first;
            const auto b = buses.find(number);
            // A bus that is missing as a whole was noted once above, so its devices are not listed
            // one by one.
            if (b == buses.end()) continue;
            const bool known = std::any_of(b->second.begin(), b->second.end(), [&](const raw_device* r) { return r->address == address; });
            if (!known) notes.add("bus " + std::to_string(number) + " device " + std::to_string(address) + " of the lsusb -t text is not in the lsusb -v text: left out");
        }
    }
    notes.add("active: alternate setting 0 of every interface, as after the device was configured; lsusb does not show the current setting");
    notes.add("test_mode, enumerating, reset_error: none for every device; lsusb lists only devices that enumerated");
    out.notes = notes.lines();
    out.description = devices::one_line("USB bus imported from lsusb -v text " + base_name(verbose.name) +
                                            (tree ? " and lsusb -t text " + base_name(tree->name) : ""), SIZE_MAX);
    return out;
}

}  // namespace pcsim::import
