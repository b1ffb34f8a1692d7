// The table of hosts, devices and settings, and the few ways it is searched and filled.
#include "hostdrv/bus_table.h"

bus_table bus;

device_record* find_device(uint8_t host, uint8_t address) {
    for (uint8_t i = 0; i < bus.device_count; ++i) {
        device_record& d = bus.devices[i];
        if (d.host == host && d.address == address) return &d;
    }
    return nullptr;
}

device_record* add_device(uint8_t host, uint8_t address) {
    if (bus.device_count >= DEVICES_MAX) return nullptr;
    device_record& d = bus.devices[bus.device_count++];
    d = device_record{};
    d.host = host;
    d.address = address;
    d.hub_address = NO_HUB;
    d.first_setting = bus.setting_count;
    return &d;
}

int add_setting(device_record& device, uint8_t interface, uint8_t setting, uint8_t cls, uint8_t subclass,
                uint8_t protocol) {
    if (bus.setting_count >= SETTINGS_MAX) return 0;
    setting_record& s = bus.settings[bus.setting_count++];
    s.interface = interface;
    s.setting = setting;
    s.cls = cls;
    s.subclass = subclass;
    s.protocol = protocol;
    s.flags = setting == 0 ? SETTING_ACTIVE : 0;
    ++device.setting_count;
    return 1;
}
