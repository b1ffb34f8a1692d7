// What an importer of a real USB bus gives back: the bus model and, for people, what it had to assume.
#ifndef PCSIM_IMPORT_BUS_IMPORT_H
#define PCSIM_IMPORT_BUS_IMPORT_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pcsim/devices/usb_bus.h"

namespace pcsim::import {

// Input that cannot give a bus; what() names the place ("dump.txt:123: ...", "/sys/bus/usb/devices/1-1/idVendor: ...").
// The message is one printable line (devices::one_line): the file, the line when there is one, the
// problem. A value the problem quotes goes through devices::quote_text, so only its start is shown.
struct import_error : std::runtime_error {
    import_error(const std::string& file, const std::string& problem);
    import_error(const std::string& file, size_t line, const std::string& problem);
};

// Each value that is not in the input, grouped: "irq 0 for bus 1 (host 0), bus 2 (host 1): lsusb shows no IRQ".
// Every line is printable UTF-8 (devices::one_line), whatever bytes the input gave a note.
class note_book {
public:
    void add(const std::string& field_and_value, const std::string& place, const std::string& reason);
    // A note that stands alone (about the input as a whole).
    void add(const std::string& text);
    std::vector<std::string> lines() const;

private:
    struct entry {
        std::string field_and_value, reason;
        std::vector<std::string> places;
    };
    std::vector<entry> entries_;
};

struct bus_import {
    devices::usb_bus bus;
    std::string description;
    std::vector<std::string> notes;
};

// The vendor ID Linux gives its root hubs (products 0001h, 0002h and 0003h for USB 1.1, 2.0 and 3.0).
constexpr uint16_t LINUX_ROOT_HUB_VENDOR = 0x1D6B;

// bmAttributes of a configuration descriptor.
constexpr uint32_t CONFIG_SELF_POWERED = 0x40;
constexpr uint32_t CONFIG_REMOTE_WAKEUP = 0x20;

// Adds an alternate setting to its interface (a new interface when it is the first); false when the
// interface has that setting already. Interfaces stay in rising order.
bool add_setting(devices::usb_device& device, uint8_t interface, const devices::usb_setting& setting);

// The controller type a host driver's or controller's name tells ("uhci_hcd", "ehci-pci", "xHCI Host Controller").
uint8_t host_type_from_name(const std::string& name);
// Notes a type that is not the driver's own: xHCI (4), which PLUGLIST shows as Unkn.
void note_host_type(uint8_t type, const std::string& place, note_book& notes);

// Linux gives every root hub its own vendor 1D6Bh; a DOS driver's root hub is the controller, with
// the controller's PCI IDs. A known controller's IDs replace Linux's; otherwise the note says so.
void root_hub_ids(devices::usb_host& host, bool pci_ids_known, const std::string& place, note_book& notes);

// Host index of each bus: bus number - 1 while every bus is 1 to 16, else the buses in rising order.
// More than 16 buses are refused, naming `input` (the text or folder they come from).
std::vector<uint8_t> host_indexes(const std::vector<uint32_t>& bus_numbers, const std::string& input, note_book& notes);

}  // namespace pcsim::import

#endif
