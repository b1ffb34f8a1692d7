// The table of hosts, devices and settings, and the search the answers make in it.
#include "hostdrv/bus_table.h"

bus_table bus;

device_record* find_device(uint8_t host, uint8_t address) {
    for (uint8_t i = 0; i < bus.device_count; ++i) {
        device_record& d = bus.devices[i];
        if (d.host == host && d.address == address) return &d;
    }
    return nullptr;
}
