// The filling of the bus table, done by the load alone: new devices and their settings.
#include "hostdrv/bus_table.h"

// Appends devices and settings to two flat arrays; a device owns the unbroken run of settings from
// its first_setting, so its settings must all be added before the next device's.
device_record* add_device(uint8_t host, uint8_t address) {
    if (bus->device_count >= DEVICES_MAX) return nullptr;
    device_record& d = bus->devices[bus->device_count++];
    d = device_record{};
    d.host = host;
    d.address = address;
    d.hub_address = USB_NO_HUB;
    // With 3 settings stored, the run starts at index 3, and two additions fill 3 and 4.
    d.first_setting = bus->setting_count;
    return &d;
}

int add_setting(device_record& device, uint8_t interface, uint8_t setting, uint8_t cls, uint8_t subclass,
                uint8_t protocol) {
    if (bus->setting_count >= SETTINGS_MAX) return 0;
    setting_record& s = bus->settings[bus->setting_count++];
    s.interface = interface;
    s.setting = setting;
    s.cls = cls;
    s.subclass = subclass;
    s.protocol = protocol;
    // Configuring a USB device selects alternate setting 0 of each interface.
    s.flags = setting == 0 ? SETTING_ACTIVE : 0;
    ++device.setting_count;
    return 1;
}
