// Shared by the importers of real USB buses: the notes on assumed values, controller types, host indexes.
#include "pcsim/import/bus_import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "pcsim/devices/short_text.h"

namespace pcsim::import {

// Holds what the importers share: an error that names its input, a collector of notes, and the
// rules that turn Linux's view of a bus into the driver's. An importer passes one note_book
// through the helpers, several of which note the values they assume or replace, and calls lines()
// at the end. add_setting fills a device's interfaces, host_indexes numbers the hosts, and
// root_hub_ids works on a host whose device list is already filled.
import_error::import_error(const std::string& file, const std::string& problem)
    : std::runtime_error(devices::one_line(file, devices::MESSAGE_PART_MAX) + ": " +
                         devices::one_line(problem, devices::MESSAGE_LINE_MAX - devices::MESSAGE_PART_MAX - 2)) {}

import_error::import_error(const std::string& file, size_t line, const std::string& problem)
    : import_error(devices::one_line(file, devices::MESSAGE_PART_MAX) + ":" + std::to_string(line), problem) {}

void note_book::add(const std::string& field_and_value, const std::string& place, const std::string& reason) {
    // Entries merge when both the text and the reason are equal: "irq 0" noted for bus 1 and then
    // for bus 2 gives one entry with two places, while another reason starts an entry of its own.
    // Entries stay in the order of their first note.
    for (entry& e : entries_) {
        if (e.field_and_value == field_and_value && e.reason == reason) {
            e.places.push_back(place);
            return;
        }
    }
    entries_.push_back({field_and_value, reason, {place}});
}

void note_book::add(const std::string& text) { entries_.push_back({text, "", {}}); }

std::vector<std::string> note_book::lines() const {
    std::vector<std::string> out;
    // An entry without places came from the one-argument add() and is printed as its bare text.
    for (const entry& e : entries_) {
        std::string places;
        for (const std::string& p : e.places) places += (places.empty() ? "" : ", ") + p;
        // A note names every place it holds for, so it is not cut.
        const std::string line = e.places.empty() ? e.field_and_value : e.field_and_value + " for " + places + ": " + e.reason;
        out.push_back(devices::one_line(line, SIZE_MAX));
    }
    return out;
}

uint8_t host_type_from_name(const std::string& name) {
    std::string lower = name;
    // The lambda takes unsigned char because std::tolower is undefined for the negative values
    // that a plain char can hold for bytes above 7Fh.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // A part of the lowered name is enough, so "ehci-pci" and "EHCI Host Controller" both give
    // EHCI. A name with none of the four, such as "vhci_hcd", stays unknown.
    if (lower.find("uhci") != std::string::npos) return devices::USB_HOST_UHCI;
    if (lower.find("ohci") != std::string::npos) return devices::USB_HOST_OHCI;
    if (lower.find("ehci") != std::string::npos) return devices::USB_HOST_EHCI;
    if (lower.find("xhci") != std::string::npos) return devices::USB_HOST_XHCI;
    return devices::USB_HOST_UNKNOWN;
}

void note_host_type(uint8_t type, const std::string& place, note_book& notes) {
    if (type == devices::USB_HOST_XHCI) {
        notes.add("type 4 for xHCI", place, "the driver's convention names types 1 to 3 only; PLUGLIST shows it as Unkn");
    }
}

bool add_setting(devices::usb_device& device, uint8_t interface, const devices::usb_setting& setting) {
    auto it = std::find_if(device.interfaces.begin(), device.interfaces.end(),
                           [&](const devices::usb_interface& i) { return i.number == interface; });
    if (it == device.interfaces.end()) {
        // upper_bound finds the first higher number, so adding 1 to interfaces 0 and 2 puts it
        // between them; this relies on the list being sorted already. The insertion can move the
        // elements, so `it` is taken anew from its result.
        it = device.interfaces.insert(std::upper_bound(device.interfaces.begin(), device.interfaces.end(), interface,
                                                       [](uint8_t n, const devices::usb_interface& i) { return n < i.number; }),
                                      devices::usb_interface{interface, {}});
    }
    for (const devices::usb_setting& earlier : it->settings) {
        if (earlier.number == setting.number) return false;
    }
    it->settings.push_back(setting);
    return true;
}

void root_hub_ids(devices::usb_host& host, bool pci_ids_known, const std::string& place, note_book& notes) {
    for (devices::usb_device& d : host.devices) {
        // Both the address and the vendor must match: a root hub with other IDs keeps them and
        // gets no note.
        if (d.address != devices::USB_FIRST_ADDRESS || d.vendor != LINUX_ROOT_HUB_VENDOR) continue;
        char ids[40];
        // Formatted before the IDs are overwritten below, so that the note can still show Linux's
        // own.
        std::snprintf(ids, sizeof ids, "%04Xh:%04Xh", d.vendor, d.product);
        if (pci_ids_known) {
            d.vendor = host.pci_vendor;
            d.product = host.pci_device;
            notes.add("root hub vendor and product from the controller's PCI IDs", place,
                      std::string("Linux names its root hubs ") + ids + "; a DOS driver's root hub is the controller");
        } else {
            notes.add(std::string("root hub vendor and product ") + ids, place,
                      "Linux's own root hub IDs; a DOS driver would give the controller's PCI IDs, which the input lacks");
        }
    }
}

std::vector<uint8_t> host_indexes(const std::vector<uint32_t>& bus_numbers, const std::string& input, note_book& notes) {
    // Checked first, so the ranks computed below fit a byte.
    if (bus_numbers.size() > devices::USB_HOST_COUNT) {
        throw import_error(input, std::to_string(bus_numbers.size()) + " USB buses; a machine holds at most " +
                                      std::to_string(devices::USB_HOST_COUNT) + " hosts");
    }
    // One number outside the range switches the whole list to ranks, since mixing both rules could
    // give two buses one index. Buses 1 and 3 give 0 and 2, with the gap kept; buses 1, 20 and 3
    // give 0, 2 and 1, in the order of the input.
    const bool small = std::all_of(bus_numbers.begin(), bus_numbers.end(),
                                   [](uint32_t b) { return b >= 1 && b <= devices::USB_HOST_COUNT; });
    std::vector<uint32_t> sorted = bus_numbers;
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint8_t> indexes;
    for (uint32_t bus : bus_numbers) {
        const auto rank = static_cast<uint8_t>(std::find(sorted.begin(), sorted.end(), bus) - sorted.begin());
        indexes.push_back(small ? static_cast<uint8_t>(bus - 1) : rank);
    }
    if (!small) notes.add("host indexes: the buses in rising order from 0 (a bus number is above 16)");
    return indexes;
}

}  // namespace pcsim::import
