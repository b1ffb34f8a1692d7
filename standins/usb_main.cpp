// USBSTAND: the USB host driver stand-in's load: the checks of its description's body.
#include "frame/platform/machine.h"
#include "resident/resident.h"
#include "standins/description.h"
#include "standins/load.h"
#include "standins/resident.h"

constexpr uint8_t USB_DRIVER_INT = 0x14;
constexpr uint8_t HOSTS_MAX = 16;
constexpr uint16_t DEVICES_MAX = 127;
constexpr uint16_t INTERFACES_MAX = 256;
constexpr uint16_t SETTINGS_MAX = 256;
constexpr uint8_t HANDLE_MAX = NOTIFY_ENTRIES - 1;

RESIDENT_SIGNATURE const char resident_signature[RESIDENT_SIGNATURE_LENGTH] = {'U', 'S', 'B', 'S', 'T', 'A', 'N', 'D'};

namespace {

// Points straight into the file's bytes, with no copy and no bounds check: the caller must have
// passed the range through description_holds first.
template <typename T>
const T* record_at(const description_file& file, uint16_t offset) {
    return reinterpret_cast<const T*>(file.bytes + offset);
}

int16_t check_interfaces(const description_file& file, const usb_device_record& d) {
    if (d.interface_count > INTERFACES_MAX ||
        !description_holds(file, d.interfaces, d.interface_count, sizeof(usb_interface_record))) {
        return 0;
    }
    for (uint16_t i = 0; i < d.interface_count; ++i) {
        // List offsets count from file.bytes, not from the record that names them: interface 2
        // lies at d.interfaces + 2 * sizeof(usb_interface_record).
        const auto* f = record_at<usb_interface_record>(file, static_cast<uint16_t>(d.interfaces + i * sizeof(usb_interface_record)));
        if (f->setting_count > SETTINGS_MAX ||
            !description_holds(file, f->settings, f->setting_count, sizeof(usb_setting_record))) {
            return 0;
        }
    }
    return 1;
}

int16_t check_host(const description_file& file, const usb_host_record& h) {
    if (h.device_count > DEVICES_MAX || !description_holds(file, h.devices, h.device_count, sizeof(usb_device_record))) {
        return 0;
    }
    for (uint16_t i = 0; i < h.device_count; ++i) {
        const auto* d = record_at<usb_device_record>(file, static_cast<uint16_t>(h.devices + i * sizeof(usb_device_record)));
        if (!check_interfaces(file, *d)) return 0;
    }
    return 1;
}

int16_t check_lists(const description_file& file, const usb_description& d) {
    if (d.host_count > HOSTS_MAX || !description_holds(file, d.hosts, d.host_count, sizeof(usb_host_record))) return 0;
    for (uint8_t i = 0; i < d.host_count; ++i) {
        if (!check_host(file, *record_at<usb_host_record>(file, static_cast<uint16_t>(d.hosts + i * sizeof(usb_host_record))))) {
            return 0;
        }
    }
    // Overrides have no maximum count of their own; only the file's extent limits them.
    if (!description_holds(file, d.overrides, d.override_count, sizeof(usb_override_record))) return 0;
    if (d.entry_count > NOTIFY_ENTRIES || !description_holds(file, d.entries, d.entry_count, sizeof(usb_entry_record))) {
        return 0;
    }
    for (uint16_t i = 0; i < d.entry_count; ++i) {
        // Handles run from 0 to NOTIFY_ENTRIES - 1, so one equal to NOTIFY_ENTRIES is refused. It
        // is reported with the same message as a damaged list.
        if (record_at<usb_entry_record>(file, static_cast<uint16_t>(d.entries + i * sizeof(usb_entry_record)))->handle > HANDLE_MAX) {
            return 0;
        }
    }
    return 1;
}

// On failure *why holds the reason; on success it is left untouched.
int16_t check_usb_body(const description_file& file, const char** why) {
    if (!description_holds(file, 0, 1, sizeof(usb_description))) {
        *why = "the description file is truncated: its body is missing.";
        return 0;
    }
    const auto& d = *record_at<usb_description>(file, 0);
    for (const uint8_t b : d.reserved) {
        if (b != 0) {
            *why = RESERVED_NOT_ZERO;
            return 0;
        }
    }
    if (!check_lists(file, d)) {
        *why = "the description is damaged: a list leads outside the file or holds too many records.";
        return 0;
    }
    // Must follow check_lists, which establishes that the override records lie inside the file.
    for (uint16_t i = 0; i < d.override_count; ++i) {
        if (record_at<usb_override_record>(file, static_cast<uint16_t>(d.overrides + i * sizeof(usb_override_record)))->reserved != 0) {
            *why = RESERVED_NOT_ZERO;
            return 0;
        }
    }
    return 1;
}

const standin_program USBSTAND = {
    "USBSTAND", "USB host driver", KIND_USB_HOST,
    {{USB_DRIVER_INT, resident_entry_14, &resident_old_14}}, 1,
    check_usb_body,
};

}  // namespace

extern "C" int main() { return standin_main(USBSTAND); }
