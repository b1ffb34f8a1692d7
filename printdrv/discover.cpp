// The load's search: the table functions for the hosts, devices and interface settings, the
// configuration descriptor for the endpoints, SET_INTERFACE for a setting other than 0.
#include "printdrv/discover.h"

#include <string.h>

#include "frame/usb_transfer_interface.h"
#include "printdrv/configuration.h"
#include "printdrv/usb_printer.h"

namespace {

constexpr uint8_t HOSTS_MAX = 16;
constexpr uint8_t ADDRESS_MAX = 127;
constexpr uint8_t CONFIGURATION_HEADER = 9;
constexpr uint8_t CONFIGURATIONS_TRIED = 8;       // indexes read for the one whose value is in use
constexpr uint16_t CONFIGURATION_ROOM = 1024;     // a longer descriptor is read that far
constexpr uint8_t SETTINGS_MAX = 16;              // printer interfaces of one device

uint8_t configuration[CONFIGURATION_ROOM];

usb_answer table_call(uint8_t function, uint8_t host, uint8_t address, uint8_t interface = 0, uint8_t setting = 0) {
    usb_request_block block{};
    block.function = function;
    block.host = host;
    block.address = address;
    block.interface = interface;
    block.setting = setting;
    return usb_gate_call(&block);
}

// The configuration descriptor whose value is `value`, as much of it as the room holds; its length.
uint16_t read_configuration(usb_printer& device, uint8_t value) {
    for (uint8_t index = 0; index < CONFIGURATIONS_TRIED; ++index) {
        const uint16_t descriptor = static_cast<uint16_t>(DESCRIPTOR_CONFIGURATION << 8 | index);
        memset(configuration, 0, CONFIGURATION_HEADER);
        usb_answer a = printer_control(device, REQUEST_IN, GET_DESCRIPTOR, descriptor, 0,
                                       usb_gate_far(configuration), CONFIGURATION_HEADER);
        if (a.ax != USB_OK || a.cx < CONFIGURATION_HEADER || configuration[1] != DESCRIPTOR_CONFIGURATION) return 0;
        if (configuration[5] != value) continue;
        uint16_t total = static_cast<uint16_t>(configuration[2] | configuration[3] << 8);
        if (total > CONFIGURATION_ROOM) total = CONFIGURATION_ROOM;
        a = printer_control(device, REQUEST_IN, GET_DESCRIPTOR, descriptor, 0, usb_gate_far(configuration), total);
        if (a.ax != USB_OK) return 0;
        return a.cx < total ? a.cx : total;
    }
    return 0;
}

// The next LPT port from `from` on without a parallel port of the BIOS, or NO_PORT.
uint8_t next_port(uint8_t from, const uint16_t bios_ports[BIOS_PORTS]) {
    for (uint8_t port = from; port < XPS_PORTS; ++port) {
        if (port >= BIOS_PORTS || bios_ports[port] == 0) return port;
    }
    return NO_PORT;
}

struct search {
    discovery& d;
    const uint16_t* bios_ports;
    uint8_t next;                    // the first port not yet looked at
};

void take(search& s, const usb_printer& device, const printer_setting& setting) {
    // A printer the load cannot name is one it says it does not serve: it gets no port.
    if (s.d.count >= FOUND_MAX) {
        ++s.d.unlisted;
        return;
    }
    uint8_t port = next_port(s.next, s.bios_ports);
    usb_printer p{};
    p.flags = PRINTER_ATTACHED;
    p.host = device.host;
    p.address = device.address;
    p.interface = setting.interface;
    p.setting = setting.setting;
    p.out_endpoint = setting.out_endpoint;
    p.out_packet = setting.out_packet;
    p.in_endpoint = setting.in_endpoint;
    p.in_packet = setting.in_packet;
    bool refused = false;
    if (port != NO_PORT && setting.setting != 0) {
        const usb_answer a = printer_control(p, TYPE_STANDARD_INTERFACE, SET_INTERFACE, setting.setting,
                                             setting.interface, seg_off{0, 0}, 0);
        refused = a.ax != USB_OK;
    }
    if (refused) port = NO_PORT;
    if (port != NO_PORT) {
        printers[port] = p;
        s.next = static_cast<uint8_t>(port + 1);
    }
    s.d.found[s.d.count++] = found_printer{device.host, device.address, setting.interface, setting.setting,
                                           setting.protocol, port, refused};
}

void search_device(search& s, uint8_t host, uint8_t address) {
    const usb_answer status = table_call(USB_FN_DEVICE_STATUS, host, address);
    if (status.ax != USB_OK || (status.bx & (USB_DEV_ENUMERATING | USB_DEV_RESET_FAILED))) return;
    const uint8_t value = static_cast<uint8_t>(status.bx);
    const usb_answer cls = table_call(USB_FN_DEVICE_CLASS, host, address);
    if (value == 0 || cls.ax != USB_OK || static_cast<uint8_t>(cls.bx) == CLASS_HUB) return;
    usb_printer device{};
    device.host = host;
    device.address = address;
    const uint16_t length = read_configuration(device, value);
    printer_setting settings[SETTINGS_MAX];
    const uint8_t count = find_printer_settings(configuration, length, settings, SETTINGS_MAX);
    if (count == 0) return;
    for (uint8_t i = 0; i < count; ++i) {
        // The host driver's table names the setting a printer too.
        const usb_answer a = table_call(USB_FN_INTERFACE, host, address, settings[i].interface, settings[i].setting);
        if (a.ax != USB_OK || static_cast<uint8_t>(a.bx) != USB_CLASS_PRINTER) continue;
        take(s, device, settings[i]);
    }
}

}  // namespace

int16_t host_driver_has_transfers() {
    usb_transfer_block block{};
    block.function = USB_FN_CONTROL_TRANSFER;
    block.host = USB_ALL_HOSTS;
    return usb_gate_call(&block).ax != USB_ERR_BAD_FUNCTION;
}

void discover_printers(const uint16_t bios_ports[BIOS_PORTS], discovery& d) {
    d = discovery{};
    search s{d, bios_ports, 0};
    for (uint8_t host = 0; host < HOSTS_MAX; ++host) {
        if (table_call(USB_FN_HOST_INFO, host, 0).ax != USB_OK) continue;
        for (uint8_t address = 1; address <= ADDRESS_MAX; ++address) search_device(s, host, address);
    }
}
