// The printer's descriptors, laid out as USB 2.0 chapter 9 and the printer class define them.
#include "pcsim/usbredir/printer_descriptors.h"

#include <cstring>

namespace pcsim::usbredir {

namespace {

// Turns a printer's identity into the bytes a host reads to recognise it: each descriptor is
// filled in as a packed struct with its members at their offsets on the wire, and append copies
// the struct's memory to a vector. The identity itself is cut from Device ID text by
// identity_from_device_id. The functions keep no state, so they can be called in any order. The
// string numbers announced in the device descriptor are the ones string_descriptor answers to, so
// the two must change together.
struct [[gnu::packed]] device_layout {
    uint8_t length;              // +0
    uint8_t type;                // +1
    uint16_t usb_release;        // +2 bcdUSB
    uint8_t device_class;        // +4 0: each interface names its own
    uint8_t device_subclass;     // +5
    uint8_t device_protocol;     // +6
    uint8_t control_packet;      // +7 bMaxPacketSize0
    uint16_t vendor_id;          // +8
    uint16_t product_id;         // +10
    uint16_t device_release;     // +12 bcdDevice
    uint8_t manufacturer_string; // +14
    uint8_t product_string;      // +15
    uint8_t serial_string;       // +16
    uint8_t configurations;      // +17
};
static_assert(sizeof(device_layout) == 18);

struct [[gnu::packed]] configuration_layout {
    uint8_t length;              // +0
    uint8_t type;                // +1
    uint16_t total_length;       // +2 with the interface and endpoint descriptors
    uint8_t interfaces;          // +4
    uint8_t value;               // +5 bConfigurationValue
    uint8_t name_string;         // +6
    uint8_t attributes;          // +7
    uint8_t max_power;           // +8 in 2 mA units
};
// Nine is an odd size: without the packed attribute the 16-bit total_length would round the struct
// up to 10, and a stray byte would follow it in the configuration.
static_assert(sizeof(configuration_layout) == 9);

struct [[gnu::packed]] interface_layout {
    uint8_t length;              // +0
    uint8_t type;                // +1
    uint8_t number;              // +2
    uint8_t alternate;           // +3
    uint8_t endpoints;           // +4
    uint8_t interface_class;     // +5
    uint8_t interface_subclass;  // +6
    uint8_t interface_protocol;  // +7
    uint8_t name_string;         // +8
};
static_assert(sizeof(interface_layout) == 9);

struct [[gnu::packed]] endpoint_layout {
    uint8_t length;              // +0
    uint8_t type;                // +1
    uint8_t address;             // +2
    uint8_t attributes;          // +3
    uint16_t max_packet;         // +4
    uint8_t interval;            // +6
};
static_assert(sizeof(endpoint_layout) == 7);

constexpr uint8_t DESCRIPTOR_INTERFACE = 4;
constexpr uint8_t DESCRIPTOR_ENDPOINT = 5;
constexpr uint16_t USB_RELEASE_1_1 = 0x0110;
constexpr uint8_t SELF_POWERED = 0xC0;        // bit 7 always set, bit 6 self-powered
constexpr uint8_t MAX_POWER_2MA = 1;          // 2 mA from the bus: the printer has its own supply
constexpr uint8_t TRANSFER_BULK = 2;
// A string descriptor's length is one byte and covers a 2-byte header plus 2 bytes a character:
// (255 - 2) / 2 gives 126 characters, 254 bytes in all. Longer text is cut there.
constexpr size_t STRING_CHARS_MAX = (255 - 2) / 2;
constexpr uint8_t STRING_MANUFACTURER = 1, STRING_PRODUCT = 2, STRING_SERIAL = 3;

// Copies the object's memory as it stands, so T must be a packed struct of plain integers; its
// 16-bit members come out low byte first only on a little-endian host.
template <typename T>
void append(std::vector<uint8_t>& out, const T& layout) {
    const auto* p = reinterpret_cast<const uint8_t*>(&layout);
    out.insert(out.end(), p, p + sizeof(T));
}

// Index 0 tells the host that there is no such string, so it has no reason to ask for one that
// string_descriptor would refuse.
uint8_t string_index(const std::string& s, uint8_t index) { return s.empty() ? 0 : index; }

}  // namespace

std::optional<uint16_t> maker_vendor_id(const std::string& manufacturer) {
    if (manufacturer == "HP" || manufacturer == "Hewlett-Packard" || manufacturer == "HEWLETT-PACKARD") return 0x03F0;
    if (manufacturer == "EPSON" || manufacturer == "Epson") return 0x04B8;
    return std::nullopt;
}

std::string device_id_field(const std::string& text, const char* key, const char* long_key) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        // The last field may lack its semicolon; it then runs to the end of the text, and the step
        // to end + 1 below finishes the loop.
        if (end == std::string::npos) end = text.size();
        const std::string field = text.substr(start, end - start);
        // The first colon splits key from value, so a value may hold colons itself; a field
        // without a colon is passed over.
        const size_t colon = field.find(':');
        if (colon != std::string::npos) {
            const std::string name = field.substr(0, colon);
            // Keys must match in full, with no trimming or case folding, and the first match wins:
            // in "MFG:A;MDL:B" the key MDL passes over the first field and returns "B".
            if (name == key || name == long_key) return field.substr(colon + 1);
        }
        start = end + 1;
    }
    return "";
}

printer_identity identity_from_device_id(const std::string& text, uint16_t fallback_vendor, uint16_t product_id,
                                         uint8_t protocol) {
    printer_identity id;
    id.manufacturer = device_id_field(text, "MFG", "MANUFACTURER");
    id.product = device_id_field(text, "MDL", "MODEL");
    id.serial = device_id_field(text, "SN", "SERN");
    id.vendor_id = maker_vendor_id(id.manufacturer).value_or(fallback_vendor);
    id.product_id = product_id;
    id.protocol = protocol;
    return id;
}

std::vector<uint8_t> device_descriptor(const printer_identity& id) {
    const device_layout d{sizeof(device_layout), DESCRIPTOR_DEVICE, USB_RELEASE_1_1, 0, 0, 0, CONTROL_PACKET,
                          id.vendor_id, id.product_id, id.device_release,
                          string_index(id.manufacturer, STRING_MANUFACTURER), string_index(id.product, STRING_PRODUCT),
                          string_index(id.serial, STRING_SERIAL), 1};
    std::vector<uint8_t> out;
    append(out, d);
    return out;
}

std::vector<uint8_t> configuration_descriptor(const printer_identity& id) {
    const uint8_t endpoints = bidirectional(id) ? 2 : 1;
    // Bidirectional gives 9 + 9 + 2 * 7 = 32 bytes, one-way 9 + 9 + 7 = 25. A host uses this total
    // to learn how much to ask for, so it must equal what is appended below.
    const auto total = static_cast<uint16_t>(sizeof(configuration_layout) + sizeof(interface_layout) +
                                             endpoints * sizeof(endpoint_layout));
    std::vector<uint8_t> out;
    append(out, configuration_layout{sizeof(configuration_layout), DESCRIPTOR_CONFIGURATION, total, 1,
                                     PRINTER_CONFIGURATION, 0, SELF_POWERED, MAX_POWER_2MA});
    append(out, interface_layout{sizeof(interface_layout), DESCRIPTOR_INTERFACE, PRINTER_INTERFACE, 0, endpoints,
                                 USB_CLASS_PRINTER, PRINTER_SUBCLASS, id.protocol, 0});
    append(out, endpoint_layout{sizeof(endpoint_layout), DESCRIPTOR_ENDPOINT, BULK_OUT_ENDPOINT, TRANSFER_BULK,
                                FULL_SPEED_BULK_PACKET, 0});
    // The same test as for the endpoint count above; if the two differed, the interface would
    // promise an endpoint that does not follow.
    if (bidirectional(id)) {
        append(out, endpoint_layout{sizeof(endpoint_layout), DESCRIPTOR_ENDPOINT, BULK_IN_ENDPOINT, TRANSFER_BULK,
                                    FULL_SPEED_BULK_PACKET, 0});
    }
    return out;
}

std::optional<std::vector<uint8_t>> string_descriptor(const printer_identity& id, uint8_t index) {
    if (index == 0) {
        // Low byte first: 0x0409 goes out as 09 04, after the length 4 and the type.
        return std::vector<uint8_t>{4, DESCRIPTOR_STRING, LANGUAGE_US_ENGLISH & 0xFF, LANGUAGE_US_ENGLISH >> 8};
    }
    const std::string* text = index == STRING_MANUFACTURER ? &id.manufacturer
                              : index == STRING_PRODUCT    ? &id.product
                              : index == STRING_SERIAL     ? &id.serial
                                                           : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    const size_t chars = text->size() < STRING_CHARS_MAX ? text->size() : STRING_CHARS_MAX;
    std::vector<uint8_t> out{static_cast<uint8_t>(2 + 2 * chars), DESCRIPTOR_STRING};
    for (size_t k = 0; k < chars; ++k) {
        // The Device ID is 7-bit text; anything above is shown as '?' rather than guessed at.
        const auto c = static_cast<uint8_t>((*text)[k]);
        out.push_back(c < 0x80 ? c : '?');
        // The high byte of a UTF-16LE unit, zero for 7-bit text: 'A' becomes 41 00.
        out.push_back(0);
    }
    return out;
}

}  // namespace pcsim::usbredir
