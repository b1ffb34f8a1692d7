// The walk through a configuration descriptor's interface and endpoint descriptors.
#include "printdrv/configuration.h"

#include "printdrv/usb_printer.h"

namespace {

constexpr uint8_t INTERFACE_LENGTH = 9;
constexpr uint8_t ENDPOINT_LENGTH = 7;
constexpr uint8_t TRANSFER_TYPE_MASK = 0x03;
constexpr uint8_t TRANSFER_BULK = 0x02;
constexpr uint8_t ENDPOINT_NUMBER_MASK = 0x0F;
constexpr uint16_t PACKET_SIZE_MASK = 0x07FF;

// A setting being read: what it has so far.
struct candidate {
    bool printer;
    uint8_t protocol;
    printer_setting s;
};

// Gives 2 for a bidirectional setting, 1 for a unidirectional one and 0 for one of no use: not a
// printer, no bulk OUT endpoint, or another protocol. Protocol 2 without bulk IN falls to 1.
uint8_t rank(const candidate& c) {
    if (!c.printer || c.s.out_endpoint == 0) return 0;
    if (c.protocol == PRINTER_BIDIRECTIONAL && c.s.in_endpoint != 0) return 2;
    return c.protocol == PRINTER_UNIDIRECTIONAL || c.protocol == PRINTER_BIDIRECTIONAL ? 1 : 0;
}

// The setting read so far into the list: a new interface, or a better setting of one listed.
void settle(const candidate& c, printer_setting* out, uint8_t* count, uint8_t max) {
    const uint8_t r = rank(c);
    if (r == 0) return;
    printer_setting s = c.s;
    s.protocol = r == 2 ? PRINTER_BIDIRECTIONAL : PRINTER_UNIDIRECTIONAL;
    // A protocol 1 setting may list a bulk IN endpoint too; with it cleared, xps_read gives up on
    // the port at once.
    if (r == 1) {
        s.in_endpoint = 0;
        s.in_packet = 0;
    }
    for (uint8_t i = 0; i < *count; ++i) {
        if (out[i].interface != s.interface) continue;
        // The stored protocol gives back the listed entry's rank. Only a higher rank replaces it,
        // so the first of equals stays.
        if (r > (out[i].protocol == PRINTER_BIDIRECTIONAL ? 2 : 1)) out[i] = s;
        return;
    }
    if (*count >= max) return;
    // Insertion by interface number: with 0 and 2 listed, 1 moves 2 up a place and takes its slot.
    uint8_t at = *count;
    while (at > 0 && out[at - 1].interface > s.interface) {
        out[at] = out[at - 1];
        --at;
    }
    out[at] = s;
    ++*count;
}

}  // namespace

uint8_t find_printer_settings(const uint8_t* config, uint16_t length, printer_setting* out, uint8_t max) {
    uint8_t count = 0;
    candidate c{};
    uint16_t at = 0;
    while (length - at >= 2) {
        const uint8_t size = config[at];
        const uint8_t type = config[at + 1];
        // A size of 0 would keep the walk in place for ever.
        if (size < 2 || size > length - at) break;
        const uint8_t* d = config + at;
        if (type == DESCRIPTOR_INTERFACE && size >= INTERFACE_LENGTH) {
            // An interface descriptor ends the setting before it. The first time, the empty
            // candidate has rank 0 and is dropped.
            settle(c, out, &count, max);
            c = candidate{};
            c.printer = d[5] == USB_CLASS_PRINTER;
            c.protocol = d[7];
            c.s.interface = d[2];
            c.s.setting = d[3];
        } else if (type == DESCRIPTOR_ENDPOINT && size >= ENDPOINT_LENGTH && c.printer) {
            const uint8_t address = d[2];
            const uint16_t packet = static_cast<uint16_t>((d[4] | d[5] << 8) & PACKET_SIZE_MASK);
            // Endpoint number 0 is left out, so 0 can mean "none yet" in the candidate. The packet
            // limits let the size fit a byte and keep xps_read from dividing by 0.
            const bool usable = (d[3] & TRANSFER_TYPE_MASK) == TRANSFER_BULK && (address & ENDPOINT_NUMBER_MASK) != 0 &&
                                packet >= 1 && packet <= BULK_PACKET_MAX;
            if (usable && (address & REQUEST_IN) && c.s.in_endpoint == 0) {
                c.s.in_endpoint = static_cast<uint8_t>(address & (REQUEST_IN | ENDPOINT_NUMBER_MASK));
                c.s.in_packet = static_cast<uint8_t>(packet);
            } else if (usable && !(address & REQUEST_IN) && c.s.out_endpoint == 0) {
                c.s.out_endpoint = static_cast<uint8_t>(address & ENDPOINT_NUMBER_MASK);
                c.s.out_packet = static_cast<uint8_t>(packet);
            }
        }
        at = static_cast<uint16_t>(at + size);
    }
    // No interface descriptor follows the last setting to settle it.
    settle(c, out, &count, max);
    return count;
}
