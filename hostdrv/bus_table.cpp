// The table of hosts, devices and settings, and the search the answers make in it.
#include "hostdrv/bus_table.h"

#include "frame/platform/sections.h"

RESIDENT_BSS bus_table* bus;

RESIDENT_CODE device_record* find_device(uint8_t host, uint8_t address) {
    for (uint8_t i = 0; i < bus->device_count; ++i) {
        device_record& d = bus->devices[i];
        if (d.host == host && d.address == address) return &d;
    }
    return nullptr;
}
