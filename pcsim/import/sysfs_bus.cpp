// Reads the USB devices that Linux shows in sysfs into the USB bus model, noting each value it lacks.
#include "pcsim/import/sysfs_bus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "pcsim/devices/short_text.h"
#include "pcsim/import/input_file.h"
#include "pcsim/import/number_text.h"

namespace pcsim::import {

namespace {

namespace fs = std::filesystem;
using devices::usb_device;
using devices::usb_host;
using devices::usb_interface;
using devices::usb_setting;

constexpr uint8_t DESCRIPTOR_CONFIGURATION = 2;
constexpr uint8_t DESCRIPTOR_INTERFACE = 4;
constexpr size_t DEVICE_DESCRIPTOR_LENGTH = 18;
constexpr size_t CONFIGURATION_HEADER_LENGTH = 9;
constexpr size_t INTERFACE_DESCRIPTOR_LENGTH = 9;
constexpr uint32_t PCI_CLASS_USB = 0x0C03;     // serial bus controller, USB; the low byte tells the kind
constexpr uint32_t BYTE_MAX = 0xFF;
constexpr uint32_t WORD_MAX = 0xFFFF;
constexpr uint32_t PORT_MAX = 255;             // a hub's ports are counted in a byte
constexpr uint32_t BUS_MAX = 0xFFFFFFFF;
// A sysfs attribute is at most one page; `descriptors` holds the device descriptor and at most
// 255 configurations of at most 65535 bytes each.
constexpr size_t ATTRIBUTE_MAX = 4096;
constexpr size_t DESCRIPTORS_MAX = DEVICE_DESCRIPTOR_LENGTH + 255 * size_t{65535};

// Interface descriptor bytes.
#pragma pack(push, 1)
struct interface_descriptor {
    uint8_t length;          // 0
    uint8_t type;            // 1 (04h)
    uint8_t number;          // 2
    uint8_t alternate;       // 3
    uint8_t endpoints;       // 4
    uint8_t cls;             // 5
    uint8_t subclass;        // 6
    uint8_t protocol;        // 7
    uint8_t name_index;      // 8
};
// Configuration descriptor bytes.
struct configuration_descriptor {
    uint8_t length;          // 0
    uint8_t type;            // 1 (02h)
    uint16_t total_length;   // 2 this descriptor and all that belong to the configuration
    uint8_t interfaces;      // 4
    uint8_t value;           // 5 bConfigurationValue
    uint8_t name_index;      // 6
    uint8_t attributes;      // 7
    uint8_t max_power;       // 8
};
#pragma pack(pop)
// Both structs are filled by memcpy from raw bytes, so a padding byte would shift fields or make
// the copy longer than the bytes checked. Without the packing, configuration_descriptor would
// round up to 10 bytes because of its 16-bit field.
static_assert(sizeof(interface_descriptor) == INTERFACE_DESCRIPTOR_LENGTH);
static_assert(sizeof(configuration_descriptor) == CONFIGURATION_HEADER_LENGTH);

// Text of blanks alone gives an empty string. Otherwise the second search must find something, so
// " 2.00\n" becomes "2.00".
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

[[noreturn]] void fail(const fs::path& file, const std::string& problem) { throw import_error(file.string(), problem); }

// An attribute, nullopt when it is not there. Attributes are regular files: anything else (a FIFO,
// a device, a folder) is refused before it is read.
std::optional<std::string> read_optional(const fs::path& file, size_t limit = ATTRIBUTE_MAX) {
    return read_input_file_if_there(file.string(), limit);
}

// For files that must exist: here absence is an error. An existing but empty file still gives "",
// which device() relies on for bConfigurationValue.
std::string read_text(const fs::path& file) {
    const auto text = read_optional(file);
    if (!text) fail(file, "missing (the sysfs tree is incomplete)");
    return trim(*text);
}

uint32_t number_in(const fs::path& file, const std::string& text, number_base base, uint32_t low, uint32_t high) {
    const number_reading n = read_number_in(text, base, low, high);
    if (!n.problem.empty()) fail(file, n.problem);
    return n.value;
}

uint32_t read_number(const fs::path& file, number_base base, uint32_t high) { return number_in(file, read_text(file), base, 0, high); }

// "usb3" for bus 3's root hub, "3-1.4" for the device on port 4 of the hub on root port 1.
struct device_name {
    uint32_t bus = 0;
    std::vector<uint32_t> ports;   // empty for the root hub
};

// The reverse of parse_device_name. Folder paths are built from it, also for a parent hub that was
// made by dropping the last port.
std::string name_of(const device_name& n) {
    if (n.ports.empty()) return "usb" + std::to_string(n.bus);
    std::string text = std::to_string(n.bus) + "-";
    for (size_t k = 0; k < n.ports.size(); ++k) text += (k == 0 ? "" : ".") + std::to_string(n.ports[k]);
    return text;
}

// nullopt for a name of another shape (an interface "1-1:1.0", anything else Linux puts there);
// a device's name whose bus or port does not fit is refused.
std::optional<device_name> parse_device_name(const fs::path& entry) {
    const std::string name = entry.filename().string();
    device_name n;
    const bool root_hub = name.rfind("usb", 0) == 0;
    const size_t dash = name.find('-');
    const std::string bus = root_hub ? name.substr(3) : name.substr(0, dash);
    if (!read_number(bus, number_base::decimal) || (!root_hub && dash == std::string::npos)) return std::nullopt;
    std::vector<std::string> ports;
    for (size_t start = dash + 1; !root_hub;) {
        const size_t dot = name.find('.', start);
        ports.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (!read_number(ports.back(), number_base::decimal)) return std::nullopt;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    n.bus = number_in(entry, bus, number_base::decimal, 1, BUS_MAX);
    for (const std::string& port : ports) n.ports.push_back(number_in(entry, port, number_base::decimal, 1, PORT_MAX));
    // Each device's folders are found by the name its numbers give ("1-1.4"), so a name must be that one.
    if (name_of(n) != name) fail(entry, "not a device name as Linux writes it (" + name_of(n) + ")");
    return n;
}


// All interface descriptors of the configuration whose value is `configuration`.
std::vector<interface_descriptor> interfaces_in(const fs::path& file, const std::string& bytes, uint32_t configuration) {
    // The file is one 18-byte device descriptor followed by the configurations end to end, each as
    // long as its total_length. If the first configuration is 34 bytes long, the second begins at
    // byte 52.
    if (bytes.size() < DEVICE_DESCRIPTOR_LENGTH) fail(file, "shorter than a device descriptor");
    std::vector<interface_descriptor> found;
    size_t at = DEVICE_DESCRIPTOR_LENGTH;
    while (at < bytes.size()) {
        // Nine bytes must be left, or the memcpy below would read past the end of the string.
        if (bytes.size() - at < CONFIGURATION_HEADER_LENGTH) fail(file, "cut short inside a configuration descriptor at byte " + std::to_string(at));
        configuration_descriptor c{};
        std::memcpy(&c, bytes.data() + at, sizeof c);
        // The lower limit on total_length also keeps the loop moving: a length of 0 would leave
        // `at` where it is for good.
        if (c.type != DESCRIPTOR_CONFIGURATION || c.total_length < CONFIGURATION_HEADER_LENGTH) {
            fail(file, "no configuration descriptor at byte " + std::to_string(at));
        }
        if (bytes.size() - at < c.total_length) fail(file, "cut short: the configuration at byte " + std::to_string(at) + " is longer than the file");
        if (c.value == configuration) {
            // Walks the descriptors behind the configuration header. The bound p + 2 makes sure
            // that both the length and the type byte can be read.
            for (size_t p = at + c.length; p + 2 <= at + c.total_length;) {
                const auto length = static_cast<uint8_t>(bytes[p]);
                // A length under 2 cannot cover the descriptor's own first two bytes, and 0 would
                // stop the walk from advancing. The second test keeps each descriptor inside its
                // configuration.
                if (length < 2 || p + length > at + c.total_length) fail(file, "a descriptor of length " + std::to_string(length) + " at byte " + std::to_string(p));
                if (static_cast<uint8_t>(bytes[p + 1]) == DESCRIPTOR_INTERFACE) {
                    if (length < INTERFACE_DESCRIPTOR_LENGTH) fail(file, "an interface descriptor of " + std::to_string(length) + " bytes at byte " + std::to_string(p));
                    interface_descriptor i{};
                    // Copies the nine standard bytes only; a longer descriptor is accepted, and
                    // its tail is skipped by its own length below.
                    std::memcpy(&i, bytes.data() + p, sizeof i);
                    found.push_back(i);
                }
                p += length;
            }
            // The first match ends the search, so configurations after it are not checked.
            return found;
        }
        at += c.total_length;
    }
    fail(file, "holds no configuration " + std::to_string(configuration) + " (the active one)");
}

class sysfs_reader {
public:
    explicit sysfs_reader(const std::string& root) : root_(root), devices_dir_(fs::path(root) / "bus" / "usb" / "devices") {}

    bus_import read() {
        bus_import out;
        std::error_code ec;
        if (!fs::is_directory(fs::path(root_) / "bus", ec)) fail(root_, "not a sysfs root (it has no bus/ folder)");
        std::map<uint32_t, std::vector<device_name>> buses;
        if (fs::is_directory(devices_dir_, ec)) {
            for (const fs::directory_entry& e : fs::directory_iterator(devices_dir_)) {
                if (const auto n = parse_device_name(e.path())) buses[n->bus].push_back(*n);
            }
        }
        if (buses.empty()) notes_.add("this machine shows no USB devices (" + devices_dir_.string() + " is empty or missing): no hosts");
        std::vector<uint32_t> numbers;
        for (const auto& [bus, names] : buses) numbers.push_back(bus);
        const std::vector<uint8_t> indexes = host_indexes(numbers, devices_dir_.string(), notes_);
        for (size_t k = 0; k < numbers.size(); ++k) out.bus.hosts.push_back(host(numbers[k], indexes[k], buses[numbers[k]]));
        notes_.add("test_mode, enumerating, reset_error: none for every device; sysfs lists only devices that enumerated");
        out.notes = notes_.lines();
        out.description = devices::one_line("USB bus of this Linux machine, read from " + devices_dir_.string(), SIZE_MAX);
        return out;
    }

private:
    usb_host host(uint32_t bus, uint8_t index, std::vector<device_name>& names) {
        usb_host h;
        h.index = index;
        const std::string place = "bus " + std::to_string(bus) + " (host " + std::to_string(index) + ")";
        const fs::path root_hub = devices_dir_ / ("usb" + std::to_string(bus));
        std::error_code ec;
        if (!fs::exists(root_hub, ec)) fail(root_hub, ec ? ec.message() : "missing: bus " + std::to_string(bus) + " has devices but no root hub");
        h.root_ports = static_cast<uint8_t>(read_number(root_hub / "maxchild", number_base::decimal, PORT_MAX));
        controller(root_hub, place, h);
        std::map<uint32_t, usb_device> by_address;
        for (const device_name& n : names) {
            usb_device d = device(n);
            if (by_address.count(d.address) != 0) fail(devices_dir_ / name_of(n) / "devnum", "address " + std::to_string(d.address) + " is used twice on the bus");
            by_address[d.address] = d;
        }
        for (auto& [address, d] : by_address) h.devices.push_back(d);
        root_hub_ids(h, h.pci, place, notes_);
        return h;
    }

    // The controller the root hub hangs on: PCI vendor, device, class and IRQ, or a platform device.
    void controller(const fs::path& root_hub, const std::string& place, usb_host& h) {
        std::error_code ec;
        const fs::path controller_dir = fs::canonical(root_hub, ec).parent_path();
        if (ec) fail(root_hub, std::string("cannot be followed to its controller: ") + ec.message());
        if (fs::exists(controller_dir / "class", ec)) {
            h.pci = true;
            h.pci_vendor = static_cast<uint16_t>(read_number(controller_dir / "vendor", number_base::hexadecimal, WORD_MAX));
            h.pci_device = static_cast<uint16_t>(read_number(controller_dir / "device", number_base::hexadecimal, WORD_MAX));
            const uint32_t cls = read_number(controller_dir / "class", number_base::hexadecimal, 0xFFFFFF);
            const uint32_t interface = cls & 0xFF;
            if (cls >> 8 == PCI_CLASS_USB && interface <= 0x30 && interface % 0x10 == 0) {
                const uint8_t types[] = {devices::USB_HOST_UHCI, devices::USB_HOST_OHCI, devices::USB_HOST_EHCI, devices::USB_HOST_XHCI};
                h.type = types[interface / 0x10];
            } else {
                notes_.add("type 0 (unknown)", place, "the PCI class " + devices::text_piece(read_text(controller_dir / "class")) +
                                                          " is no UHCI, OHCI, EHCI or xHCI");
            }
            const uint32_t irq = read_number(controller_dir / "irq", number_base::decimal, 0xFFFFFFFF);
            if (irq > BYTE_MAX) notes_.add("irq 0", place, "its IRQ " + std::to_string(irq) + " does not fit the driver's byte");
            else h.irq = static_cast<uint8_t>(irq);
        } else {
            h.pci = false;
            notes_.add("pci_vendor 0000h, pci_device 0000h, irq 0", place, "the controller " + devices::text_piece(controller_dir.filename().string()) + " is not on PCI");
            const std::string driver = fs::read_symlink(controller_dir / "driver", ec).filename().string();
            h.type = host_type_from_name(driver + " " + read_optional(root_hub / "product").value_or(""));
            if (h.type == devices::USB_HOST_UNKNOWN) notes_.add("type 0 (unknown)", place, "neither its driver nor its root hub names the controller");
        }
        note_host_type(h.type, place, notes_);
    }

    usb_device device(const device_name& n) {
        const fs::path dir = devices_dir_ / name_of(n);
        usb_device d;
        const uint32_t address = number_in(dir / "devnum", read_text(dir / "devnum"), number_base::decimal, devices::USB_FIRST_ADDRESS,
                                           devices::USB_LAST_ADDRESS);
        const std::string place = "bus " + std::to_string(n.bus) + " device " + std::to_string(address) + " (" + name_of(n) + ")";
        d.address = static_cast<uint8_t>(address);
        d.vendor = static_cast<uint16_t>(read_number(dir / "idVendor", number_base::hexadecimal, WORD_MAX));
        d.product = static_cast<uint16_t>(read_number(dir / "idProduct", number_base::hexadecimal, WORD_MAX));
        d.cls = static_cast<uint8_t>(read_number(dir / "bDeviceClass", number_base::hexadecimal, BYTE_MAX));
        d.subclass = static_cast<uint8_t>(read_number(dir / "bDeviceSubClass", number_base::hexadecimal, BYTE_MAX));
        d.protocol = static_cast<uint8_t>(read_number(dir / "bDeviceProtocol", number_base::hexadecimal, BYTE_MAX));
        version(dir / "version", place, d);
        d.low_speed = read_text(dir / "speed") == "1.5";
        const std::string power = read_text(dir / "bMaxPower");
        if (power.size() < 3 || power.substr(power.size() - 2) != "mA") fail(dir / "bMaxPower", devices::quote_text(power) + " is not NNNmA");
        d.power_ma = static_cast<uint16_t>(number_in(dir / "bMaxPower", power.substr(0, power.size() - 2), number_base::decimal, 0, WORD_MAX));
        const std::string configuration = read_text(dir / "bConfigurationValue");
        d.configuration = configuration.empty()
                              ? 0
                              : static_cast<uint8_t>(number_in(dir / "bConfigurationValue", configuration, number_base::decimal, 0, BYTE_MAX));
        const uint32_t attributes = read_number(dir / "bmAttributes", number_base::hexadecimal, BYTE_MAX);
        d.power_flag = (attributes & CONFIG_SELF_POWERED) != 0;
        d.wakeup_capable = (attributes & CONFIG_REMOTE_WAKEUP) != 0;
        const auto wakeup = read_optional(dir / "power" / "wakeup");
        d.wakeup_enabled = wakeup && trim(*wakeup) == "enabled";
        if (!wakeup && d.wakeup_capable) notes_.add("wakeup_enabled false", place, "it has no power/wakeup file");
        if (!n.ports.empty()) {
            device_name parent = n;
            parent.ports.pop_back();
            d.hub_address = static_cast<uint8_t>(read_number(devices_dir_ / name_of(parent) / "devnum", number_base::decimal, devices::USB_LAST_ADDRESS));
            d.hub_port = static_cast<uint8_t>(n.ports.back());
            const std::string devpath = read_text(dir / "devpath");
            if (devpath != name_of(n).substr(name_of(n).find('-') + 1)) {
                fail(dir / "devpath", devices::quote_text(devpath) + " does not match the device's name " + name_of(n));
            }
        }
        if (d.configuration == 0) {
            notes_.add("no interfaces", place, "the device is not configured (bConfigurationValue is empty)");
        } else {
            interfaces(dir, n, d);
        }
        return d;
    }

    // bcdUSB as " 2.00"; "2.01" loses its last digit, which the driver's answer has no place for.
    void version(const fs::path& file, const std::string& place, usb_device& d) {
        const std::string text = read_text(file);
        const size_t dot = text.find('.');
        if (dot == std::string::npos || text.size() != dot + 3) fail(file, devices::quote_text(text) + " is not a version like 2.00");
        const uint32_t major = number_in(file, text.substr(0, dot), number_base::decimal, 0, 15);
        const uint32_t minor = number_in(file, text.substr(dot + 1, 1), number_base::decimal, 0, 9);
        d.usb_major = static_cast<uint8_t>(major);
        d.usb_minor = static_cast<uint8_t>(minor);
        if (text[dot + 2] != '0') notes_.add("usb_version " + text.substr(0, dot + 2) + " from " + text, place, "the driver's answer has one digit for the minor version");
    }

    // Every alternate setting from the descriptors; the current one from the interface's own folder.
    void interfaces(const fs::path& dir, const device_name& n, usb_device& d) {
        const auto bytes = read_optional(dir / "descriptors", DESCRIPTORS_MAX);
        if (!bytes) fail(dir / "descriptors", "missing (the sysfs tree is incomplete)");
        for (const interface_descriptor& i : interfaces_in(dir / "descriptors", *bytes, d.configuration)) {
            if (!add_setting(d, i.number, usb_setting{i.alternate, i.cls, i.subclass, i.protocol, false, false})) {
                fail(dir / "descriptors", "interface " + std::to_string(i.number) + " has alternate setting " +
                                              std::to_string(i.alternate) + " twice");
            }
        }
        for (usb_interface& i : d.interfaces) {
            // The interface's folder: "3-1.4:1.0", or "3-0:1.0" for the root hub's.
            const std::string base = n.ports.empty() ? std::to_string(n.bus) + "-0" : name_of(n);
            const fs::path folder = devices_dir_ / (base + ":" + std::to_string(d.configuration) + "." + std::to_string(i.number));
            std::error_code ec;
            if (!fs::exists(folder, ec)) fail(folder, "missing: the descriptors name interface " + std::to_string(i.number));
            const uint32_t current = read_number(folder / "bAlternateSetting", number_base::decimal, BYTE_MAX);
            const bool owned = fs::exists(fs::symlink_status(folder / "driver", ec));
            bool found = false;
            for (usb_setting& s : i.settings) {
                s.active = s.number == current;
                s.owned = owned;
                found = found || s.active;
            }
            if (!found) fail(folder / "bAlternateSetting", "setting " + std::to_string(current) + " is not in the descriptors");
        }
    }

    std::string root_;
    fs::path devices_dir_;
    note_book notes_;
};

}  // namespace

bus_import import_sysfs(const std::string& root) {
    try {
        return sysfs_reader(root).read();
    } catch (const fs::filesystem_error& e) {
        throw import_error(e.path1().string(), e.code().message());
    }
}

}  // namespace pcsim::import
