// The hub class driver: reads an enumerated hub's descriptor, powers its ports, and resets and
// enumerates the device on each connected port, one after the other, one tier further down.
#include "hostdrv/enumerate.h"

namespace {

constexpr uint16_t PORT_ENABLE = 1;
constexpr uint16_t DEBOUNCE_MS = 100;          // a connection settles before its reset
constexpr uint16_t RESET_POLL_MS = 10;
constexpr uint8_t RESET_POLLS_MAX = 25;        // a hub port reset ends within 10-20 ms
constexpr uint16_t RESET_RECOVERY_MS = 10;

uint16_t port_feature(usb_host& host, const device_record& hub, uint8_t request, uint16_t feature, uint8_t port) {
    return device_request(host, hub, TYPE_CLASS_OTHER, request, feature, port, 0, nullptr, nullptr);
}

uint16_t read_port_status(usb_host& host, const device_record& hub, uint8_t port, port_status* status) {
    uint16_t done;
    *status = port_status{};
    const uint16_t r = device_request(host, hub, REQUEST_IN | TYPE_CLASS_OTHER, GET_STATUS, 0, port,
                                      sizeof *status, status, &done);
    if (r != TRANSFER_OK) return r;
    return done < sizeof *status ? ERROR_STALLED : TRANSFER_OK;
}

// Resets `port` until the hub reports the reset done; the port's status after it.
uint16_t reset_port(usb_host& host, const device_record& hub, uint8_t port, port_status* status) {
    uint16_t r = port_feature(host, hub, SET_FEATURE, PORT_RESET, port);
    if (r != TRANSFER_OK) return r;
    for (uint8_t poll = 0; poll < RESET_POLLS_MAX; ++poll) {
        host.ops->wait_ms(host, RESET_POLL_MS);
        r = read_port_status(host, hub, port, status);
        if (r != TRANSFER_OK) return r;
        if (!(status->status & PORT_STATUS_RESET) && (status->change & PORT_CHANGE_RESET)) {
            r = port_feature(host, hub, CLEAR_FEATURE, C_PORT_RESET, port);
            if (r != TRANSFER_OK) return r;
            host.ops->wait_ms(host, RESET_RECOVERY_MS);
            return TRANSFER_OK;
        }
    }
    return ERROR_PORT_RESET;
}

// The device on `port`: reset, enabled, enumerated; a failing port leaves a failed device record.
// Gives a result of the hub's own transfers, which ends the hub's scan when not TRANSFER_OK.
uint16_t enumerate_port(usb_host& host, const device_record& hub, uint8_t port, uint8_t tier) {
    port_status status;
    uint16_t r = read_port_status(host, hub, port, &status);
    if (r != TRANSFER_OK) return r;
    if (!(status.status & PORT_STATUS_CONNECTION)) return TRANSFER_OK;
    r = port_feature(host, hub, CLEAR_FEATURE, C_PORT_CONNECTION, port);
    if (r != TRANSFER_OK) return r;
    device_record* d = new_device(host, hub.address, port, 0);
    if (d == nullptr) return TRANSFER_OK;
    if (status.status & PORT_STATUS_OVER_CURRENT) {
        fail_device(*d, STEP_PORT, ERROR_OVER_CURRENT);
        return TRANSFER_OK;
    }
    if (tier > TIER_MAX) {
        fail_device(*d, STEP_PORT, ERROR_HUB_TOO_DEEP);
        return TRANSFER_OK;
    }
    r = reset_port(host, hub, port, &status);
    if (r == ERROR_PORT_RESET) {
        fail_device(*d, STEP_PORT, r);
        return TRANSFER_OK;
    }
    if (r != TRANSFER_OK) {
        fail_device(*d, STEP_PORT, r);
        return r;
    }
    if (!(status.status & PORT_STATUS_ENABLE)) {
        fail_device(*d, STEP_PORT, ERROR_PORT_NOT_ENABLED);
        return TRANSFER_OK;
    }
    if (status.status & PORT_STATUS_LOW_SPEED) d->flags |= DEVICE_LOW_SPEED;
    enumerate_device(host, *d, tier);
    if (still_at_address_0(*d)) return port_feature(host, hub, CLEAR_FEATURE, PORT_ENABLE, port);
    return TRANSFER_OK;
}

}  // namespace

void enumerate_hub(usb_host& host, device_record& hub, uint8_t tier) {
    for (uint8_t i = 0; i < hub.setting_count; ++i) {
        setting_record& s = bus->settings[hub.first_setting + i];
        if (s.cls == CLASS_HUB) s.flags |= SETTING_OWNED;
    }
    hub_descriptor descriptor{};
    uint16_t done;
    uint16_t r = device_request(host, hub, REQUEST_IN | TYPE_CLASS_DEVICE, GET_DESCRIPTOR, DESCRIPTOR_HUB << 8, 0,
                                sizeof descriptor, &descriptor, &done);
    if (r == TRANSFER_OK && done < sizeof descriptor) r = ERROR_STALLED;
    if (r != TRANSFER_OK) return fail_device(hub, STEP_HUB, r);
    for (uint8_t port = 1; port <= descriptor.ports && port != 0; ++port) {
        r = port_feature(host, hub, SET_FEATURE, PORT_POWER, port);
        if (r != TRANSFER_OK) return fail_device(hub, STEP_HUB, r);
    }
    host.ops->wait_ms(host, static_cast<uint16_t>(descriptor.power_on_to_good * 2 + DEBOUNCE_MS));
    for (uint8_t port = 1; port <= descriptor.ports && port != 0; ++port) {
        r = enumerate_port(host, hub, port, static_cast<uint8_t>(tier + 1));
        if (r != TRANSFER_OK) return fail_device(hub, STEP_HUB, r);
    }
}
