// What the driver found: its hosts, their devices and the devices' interface settings. The load
// fills it, the resident answers read it; nothing else is kept about the buses.
#ifndef HOSTDRV_BUS_TABLE_H
#define HOSTDRV_BUS_TABLE_H

#include <stdint.h>

#include "frame/usb_driver_interface.h"

constexpr uint8_t HOSTS_MAX = 8;
constexpr uint8_t DEVICES_MAX = 40;          // over all hosts, root hubs included
constexpr uint8_t SETTINGS_MAX = 120;        // interface settings over all devices
constexpr uint8_t ROOT_HUB_ADDRESS = 1;

// host_record.type_and_bus, as function 2 gives it in BX (with USB_HOST_PCI_BUS).
constexpr uint8_t HOST_TYPE_UHCI = 1;

// device_record.flags.
constexpr uint8_t DEVICE_LOW_SPEED = 0x01;
constexpr uint8_t DEVICE_SELF_POWERED = 0x02;
constexpr uint8_t DEVICE_WAKEUP_CAPABLE = 0x04;
constexpr uint8_t DEVICE_WAKEUP_ENABLED = 0x08;
constexpr uint8_t DEVICE_FAILED = 0x10;

// setting_record.flags.
constexpr uint8_t SETTING_ACTIVE = 0x01;
constexpr uint8_t SETTING_OWNED = 0x02;

struct __attribute__((packed)) host_record {
    uint8_t type_and_bus;      // 00h
    uint8_t irq;               // 01h PCI interrupt line
    uint8_t root_ports;        // 02h
    uint8_t pci_bus;           // 03h
    uint8_t pci_device_function; // 04h device << 3 | function
    uint8_t reserved;          // 05h
    uint16_t pci_vendor;       // 06h
    uint16_t pci_device;       // 08h
    uint16_t io_base;          // 0Ah the controller's registers, for /U
};
static_assert(sizeof(host_record) == 12);

struct __attribute__((packed)) device_record {
    uint8_t host;              // 00h host index
    uint8_t address;           // 01h
    uint16_t vendor;           // 02h
    uint16_t product;          // 04h
    uint8_t cls;               // 06h
    uint8_t subclass;          // 07h
    uint8_t protocol;          // 08h
    uint8_t usb_version;       // 09h major in bits 7-4, minor in bits 3-0
    uint8_t flags;             // 0Ah DEVICE_ bits
    uint8_t hub_address;       // 0Bh USB_NO_HUB for a root hub
    uint8_t hub_port;          // 0Ch counted from 1
    uint8_t configuration;     // 0Dh
    uint16_t power_ma;         // 0Eh
    uint8_t error_stage;       // 10h
    uint8_t first_setting;     // 11h index into bus_table.settings
    uint16_t error_code;       // 12h
    uint8_t setting_count;     // 14h
    uint8_t max_packet_0;      // 15h endpoint 0, for later transfers
};
static_assert(sizeof(device_record) == 22);

struct __attribute__((packed)) setting_record {
    uint8_t interface;         // 00h
    uint8_t setting;           // 01h
    uint8_t cls;               // 02h
    uint8_t subclass;          // 03h
    uint8_t protocol;          // 04h
    uint8_t flags;             // 05h SETTING_ bits
};
static_assert(sizeof(setting_record) == 6);

struct bus_table {
    uint8_t host_count;
    uint8_t device_count;
    uint8_t setting_count;
    host_record hosts[HOSTS_MAX];
    device_record devices[DEVICES_MAX];
    setting_record settings[SETTINGS_MAX];
};

// The one table. The load fills it in its own memory; its last step moves it to its resident
// place, beside the frame list (hostdrv/platform/stay_resident.h), and points `bus` there.
extern bus_table* bus;

// The device at `address` of host `host`, or nullptr.
device_record* find_device(uint8_t host, uint8_t address);
// A cleared record for a new device of `host`, or nullptr when the table is full.
device_record* add_device(uint8_t host, uint8_t address);
// Appends a setting to the last device added; 0 when the table is full.
int add_setting(device_record& device, uint8_t interface, uint8_t setting, uint8_t cls, uint8_t subclass,
                uint8_t protocol);

#endif
