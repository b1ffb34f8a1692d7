// Enumeration with real control transfers: each device's descriptor, address, configuration
// descriptor with its interfaces and alternate settings, configuration and status; then the hub
// driver for each hub, tier after tier.
#include "hostdrv/enumerate.h"

#include "frame/usb_transfer_interface.h"

namespace {

constexpr uint8_t ADDRESS_MAX = 127;
constexpr uint16_t ROOT_PORTS_MAX = 8;
constexpr uint8_t USB_VERSION_1_1 = 0x11;
constexpr uint8_t FIRST_PACKET = 8;            // every device's endpoint 0 takes 8 bytes
constexpr uint16_t SET_ADDRESS_RECOVERY_MS = 10;
constexpr uint16_t CONFIGURATION_BUFFER_SIZE = 512;
constexpr uint8_t DESCRIPTOR_HEADER = 2;       // bLength, bDescriptorType
constexpr uint8_t CONFIGURATIONS_TRIED_MAX = 8;
constexpr uint8_t CLASS_VENDOR = 0xFF;
constexpr uint8_t CLASS_COMMUNICATIONS = 0x02;
constexpr uint8_t SUBCLASS_ACM = 0x02;
constexpr uint8_t PROTOCOL_VENDOR = 0xFF;

// The configuration as it is read; the controller reaches it as it reaches any buffer of ours.
uint8_t configuration_buffer[CONFIGURATION_BUFFER_SIZE];

uint16_t request(usb_host& host, const usb_endpoint& endpoint, uint8_t type, uint8_t request, uint16_t value,
                 uint16_t index, uint16_t length, void* data, uint16_t* done) {
    usb_transfer_request r{{true, (type & REQUEST_IN) != 0, 0, endpoint.max_packet, length, USB_TRANSFER_TIME_OUT_MS},
                           endpoint, usb_data{data, {}}, usb_setup{type, request, value, index, length}, 0};
    const uint16_t result = host.transfers->transfer(host, r);
    if (done != nullptr) *done = r.done;
    return result;
}

// Result of a read that came back shorter than `wanted`: `short_code` then.
uint16_t read_whole(uint16_t result, uint16_t done, uint16_t wanted, uint16_t short_code) {
    if (result != TRANSFER_OK) return result;
    return done < wanted ? short_code : TRANSFER_OK;
}

// bcdUSB 0210h as major 2, minor 1 (the third digit has no place).
uint8_t version_of(uint16_t bcd) {
    return static_cast<uint8_t>((bcd >> 8 & 0x0F) << 4 | (bcd >> 4 & 0x0F));
}

uint16_t read_device_descriptor(usb_host& host, device_record& d, const usb_endpoint& at_0) {
    device_descriptor dd{};
    uint16_t done;
    uint16_t r = request(host, at_0, REQUEST_IN, GET_DESCRIPTOR, DESCRIPTOR_DEVICE << 8, 0, FIRST_PACKET, &dd, &done);
    r = read_whole(r, done, FIRST_PACKET, ERROR_NO_DEVICE_DESCRIPTOR);
    if (r != TRANSFER_OK) return r;
    const uint8_t packet = dd.max_packet_0;
    d.max_packet_0 = packet == 8 || packet == 16 || packet == 32 || packet == 64 ? packet : FIRST_PACKET;
    return TRANSFER_OK;
}

uint16_t read_device_fields(usb_host& host, device_record& d, uint8_t* configurations) {
    device_descriptor dd{};
    uint16_t done;
    uint16_t r = device_request(host, d, REQUEST_IN, GET_DESCRIPTOR, DESCRIPTOR_DEVICE << 8, 0, sizeof dd, &dd, &done);
    r = read_whole(r, done, sizeof dd, ERROR_NO_DEVICE_DESCRIPTOR);
    if (r != TRANSFER_OK) return r;
    d.vendor = dd.vendor;
    d.product = dd.product;
    d.cls = dd.cls;
    d.subclass = dd.subclass;
    d.protocol = dd.protocol;
    d.usb_version = version_of(dd.usb_version);
    *configurations = dd.configurations;
    return TRANSFER_OK;
}

// The interface descriptors of the configuration in the buffer, in their order; a descriptor
// cut by the end of what was read is left out.
void add_settings(device_record& d, uint16_t length) {
    uint16_t at = 0;
    while (at + DESCRIPTOR_HEADER <= length) {
        const uint8_t size = configuration_buffer[at];
        if (size < DESCRIPTOR_HEADER || at + size > length) break;
        if (configuration_buffer[at + 1] == DESCRIPTOR_INTERFACE && size >= sizeof(interface_descriptor)) {
            const auto* i = reinterpret_cast<const interface_descriptor*>(configuration_buffer + at);
            if (!add_setting(d, i->number, i->setting, i->cls, i->subclass, i->protocol)) break;
        }
        at = static_cast<uint16_t>(at + size);
    }
}

// Configuration `index` into the buffer, up to its size; `*length` the bytes that came.
uint16_t read_configuration_at(usb_host& host, const device_record& d, uint8_t index, uint16_t* length) {
    uint16_t done;
    const uint16_t head = sizeof(configuration_descriptor);
    const uint16_t value = static_cast<uint16_t>(DESCRIPTOR_CONFIGURATION << 8 | index);
    uint16_t r = device_request(host, d, REQUEST_IN, GET_DESCRIPTOR, value, 0, head, configuration_buffer, &done);
    r = read_whole(r, done, head, ERROR_NO_CONFIG_DESCRIPTOR);
    if (r != TRANSFER_OK) return r;
    const auto* c = reinterpret_cast<const configuration_descriptor*>(configuration_buffer);
    uint16_t wanted = c->total_length < head ? head : c->total_length;
    if (wanted > CONFIGURATION_BUFFER_SIZE) wanted = CONFIGURATION_BUFFER_SIZE;
    r = device_request(host, d, REQUEST_IN, GET_DESCRIPTOR, value, 0, wanted, configuration_buffer, &done);
    r = read_whole(r, done, head, ERROR_NO_CONFIG_DESCRIPTOR);
    *length = done < wanted ? done : wanted;
    return r;
}

// A configuration that gives way to a later one: its first interface is vendor-specific, or the
// vendor protocol of the communications class (RNDIS), beside which such devices offer a
// configuration of a standard class.
int gives_way(uint16_t length) {
    uint16_t at = 0;
    while (at + sizeof(interface_descriptor) <= length) {
        const uint8_t size = configuration_buffer[at];
        if (size < DESCRIPTOR_HEADER) return 0;
        if (configuration_buffer[at + 1] == DESCRIPTOR_INTERFACE) {
            const auto* i = reinterpret_cast<const interface_descriptor*>(configuration_buffer + at);
            return i->cls == CLASS_VENDOR ||
                   (i->cls == CLASS_COMMUNICATIONS && i->subclass == SUBCLASS_ACM && i->protocol == PROTOCOL_VENDOR);
        }
        at = static_cast<uint16_t>(at + size);
    }
    return 0;
}

// The configuration the device is set to: the first that does not give way to a later one, else
// its first; its interfaces and alternate settings go into the table.
uint16_t read_configuration(usb_host& host, device_record& d, uint8_t configurations) {
    const uint8_t count = configurations == 0 ? 1
                          : configurations < CONFIGURATIONS_TRIED_MAX ? configurations
                                                                      : CONFIGURATIONS_TRIED_MAX;
    uint16_t length = 0;
    uint8_t index = 0;
    for (;;) {
        const uint16_t r = read_configuration_at(host, d, index, &length);
        if (r != TRANSFER_OK) return r;
        if (!gives_way(length)) break;
        if (index + 1 == count) {
            if (index == 0) break;
            index = 0;
            const uint16_t first = read_configuration_at(host, d, index, &length);
            if (first != TRANSFER_OK) return first;
            break;
        }
        ++index;
    }
    const auto* c = reinterpret_cast<const configuration_descriptor*>(configuration_buffer);
    d.configuration = c->value;
    d.power_ma = static_cast<uint16_t>(c->max_power * 2);
    if (c->attributes & CONFIG_REMOTE_WAKEUP) d.flags |= DEVICE_WAKEUP_CAPABLE;
    add_settings(d, length);
    return TRANSFER_OK;
}

uint16_t read_status(usb_host& host, device_record& d) {
    uint16_t status = 0;
    uint16_t done;
    uint16_t r = device_request(host, d, REQUEST_IN, GET_STATUS, 0, 0, sizeof status, &status, &done);
    r = read_whole(r, done, sizeof status, ERROR_STALLED);
    if (r != TRANSFER_OK) return r;
    if (status & DEVICE_STATUS_SELF_POWERED) d.flags |= DEVICE_SELF_POWERED;
    if (status & DEVICE_STATUS_REMOTE_WAKEUP) d.flags |= DEVICE_WAKEUP_ENABLED;
    return TRANSFER_OK;
}

// The device's tier: 1 for the root hub, one more for each hub above.
uint8_t tier_of(const device_record& d) {
    uint8_t tier = 1;
    for (const device_record* at = &d; at != nullptr && at->hub_address != USB_NO_HUB && tier <= TIER_MAX; ++tier) {
        at = find_device(at->host, at->hub_address);
    }
    return tier;
}

}  // namespace

uint16_t device_request(usb_host& host, const device_record& device, uint8_t type, uint8_t req, uint16_t value,
                        uint16_t index, uint16_t length, void* data, uint16_t* done) {
    const usb_endpoint endpoint{device.address, device.max_packet_0,
                                static_cast<uint8_t>(device.flags & DEVICE_LOW_SPEED), 0};
    return request(host, endpoint, type, req, value, index, length, data, done);
}

device_record* new_device(usb_host& host, uint8_t hub_address, uint8_t port, uint8_t low_speed) {
    if (host.next_address > ADDRESS_MAX) return nullptr;
    device_record* d = add_device(host.index, host.next_address);
    if (d == nullptr) return nullptr;
    ++host.next_address;
    d->hub_address = hub_address;
    d->hub_port = port;
    if (low_speed) d->flags |= DEVICE_LOW_SPEED;
    d->max_packet_0 = FIRST_PACKET;
    return d;
}

void fail_device(device_record& device, uint8_t step, uint16_t result) {
    device.flags |= DEVICE_FAILED;
    if (result & TRANSFER_STATUS) {
        device.error_stage = static_cast<uint8_t>(2 * step);
        device.error_code = result & 0x00FF;
    } else {
        device.error_stage = static_cast<uint8_t>(2 * step - 1);
        device.error_code = result;
    }
}

int still_at_address_0(const device_record& device) {
    return (device.flags & DEVICE_FAILED) && device.error_stage <= 2 * STEP_SET_ADDRESS;
}

void enumerate_device(usb_host& host, device_record& d, uint8_t tier) {
    if (tier > TIER_MAX) {
        fail_device(d, STEP_PORT, ERROR_HUB_TOO_DEEP);
        return;
    }
    const usb_endpoint at_0{0, FIRST_PACKET, static_cast<uint8_t>(d.flags & DEVICE_LOW_SPEED), 0};
    uint16_t r = read_device_descriptor(host, d, at_0);
    if (r != TRANSFER_OK) return fail_device(d, STEP_DEVICE_DESCRIPTOR, r);
    const usb_endpoint packet_0{0, d.max_packet_0, at_0.low_speed, 0};
    r = request(host, packet_0, TYPE_STANDARD_DEVICE, SET_ADDRESS, d.address, 0, 0, nullptr, nullptr);
    if (r != TRANSFER_OK) return fail_device(d, STEP_SET_ADDRESS, r);
    host.ops->wait_ms(host, SET_ADDRESS_RECOVERY_MS);
    uint8_t configurations = 0;
    r = read_device_fields(host, d, &configurations);
    if (r != TRANSFER_OK) return fail_device(d, STEP_DEVICE_DESCRIPTOR, r);
    r = read_configuration(host, d, configurations);
    if (r != TRANSFER_OK) return fail_device(d, STEP_CONFIG_DESCRIPTOR, r);
    r = device_request(host, d, TYPE_STANDARD_DEVICE, SET_CONFIGURATION, d.configuration, 0, 0, nullptr, nullptr);
    if (r != TRANSFER_OK) return fail_device(d, STEP_SET_CONFIG, r);
    r = read_status(host, d);
    if (r != TRANSFER_OK) return fail_device(d, STEP_GET_STATUS, r);
}

void enumerate_host(usb_host& host, uint16_t pci_vendor, uint16_t pci_device) {
    host.next_address = ROOT_HUB_ADDRESS;
    device_record* root = new_device(host, USB_NO_HUB, 0, 0);
    if (root == nullptr) return;
    root->vendor = pci_vendor;
    root->product = pci_device;
    root->cls = CLASS_HUB;
    root->usb_version = USB_VERSION_1_1;
    root->configuration = 1;
    // Powered by the PC, and passing on a device's remote wake-up (the controller's resume detect).
    root->flags |= DEVICE_SELF_POWERED | DEVICE_WAKEUP_CAPABLE;
    if (add_setting(*root, 0, 0, CLASS_HUB, 0, 0)) bus->settings[root->first_setting].flags |= SETTING_OWNED;
    for (uint8_t port = 0; port < host.root_ports && port < ROOT_PORTS_MAX; ++port) {
        if (!host.ops->root_port_connected(host, port)) continue;
        device_record* d = new_device(host, ROOT_HUB_ADDRESS, static_cast<uint8_t>(port + 1), 0);
        if (d == nullptr) return;
        uint8_t low_speed = 0;
        const uint16_t r = host.ops->reset_root_port(host, port, &low_speed);
        if (r != TRANSFER_OK) {
            fail_device(*d, STEP_PORT, r);
            continue;
        }
        if (low_speed) d->flags |= DEVICE_LOW_SPEED;
        enumerate_device(host, *d, TIER_ROOT_PORT);
        if (still_at_address_0(*d)) host.ops->disable_root_port(host, port);
    }
    // Then the hubs in the order they were found, the ones found behind them included: a tier's
    // devices get their addresses before the next tier's, as other hosts give them.
    for (uint8_t i = 0; i < bus->device_count; ++i) {
        device_record& hub = bus->devices[i];
        if (hub.host != host.index || hub.cls != CLASS_HUB || hub.address == ROOT_HUB_ADDRESS) continue;
        if (hub.flags & DEVICE_FAILED) continue;
        enumerate_hub(host, hub, tier_of(hub));
    }
}
