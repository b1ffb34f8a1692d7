// Enumeration: every device on a host's root ports and, through the hub driver, behind its hubs.
#ifndef HOSTDRV_ENUMERATE_H
#define HOSTDRV_ENUMERATE_H

#include <stdint.h>

#include "hostdrv/bus_table.h"
#include "hostdrv/usb_host.h"

// The steps of an enumeration. A device that fails gets error stage 2 x step - 1 with one of the
// driver's error codes, or 2 x step with the status byte of the transfer that failed.
constexpr uint8_t STEP_PORT = 1;               // port reset and enable, an address to give
constexpr uint8_t STEP_DEVICE_DESCRIPTOR = 2;
constexpr uint8_t STEP_SET_ADDRESS = 3;
constexpr uint8_t STEP_CONFIG_DESCRIPTOR = 4;
constexpr uint8_t STEP_SET_CONFIG = 5;
constexpr uint8_t STEP_GET_STATUS = 6;
constexpr uint8_t STEP_HUB = 7;                // the hub driver: hub descriptor, port power and status

// The root hub is tier 1; five hubs may follow it, so devices stand at most at tier 7.
constexpr uint8_t TIER_ROOT_PORT = 2;
constexpr uint8_t TIER_MAX = 7;

// Adds the host's root hub at address 1 (its IDs are the controller's PCI IDs), enumerates every
// device attached to its root ports, one port after the other, then the ports of each hub found,
// in the order the hubs were found.
void enumerate_host(usb_host& host, uint16_t pci_vendor, uint16_t pci_device);

// A new record at the host's next free address for a device on `port` of the hub at `hub_address`;
// nullptr when no address or no room is left.
device_record* new_device(usb_host& host, uint8_t hub_address, uint8_t port, uint8_t low_speed);
// Marks `device` failed at `step` with the transfer result or error code `result`.
void fail_device(device_record& device, uint8_t step, uint16_t result);
// Enumerates the device at address 0 whose port has just been reset and enabled, as `device`.
void enumerate_device(usb_host& host, device_record& device, uint8_t tier);
// 1 when `device` failed while it still answered at address 0: its port must be disabled before
// the next device is reset.
int still_at_address_0(const device_record& device);

// The hub class driver (hub.cpp): powers, resets and enumerates every port of an enumerated hub
// at `tier`; the hubs among its devices are left to the caller.
void enumerate_hub(usb_host& host, device_record& hub, uint8_t tier);

// A control request on endpoint 0 of `device` (its address, packet size and speed).
uint16_t device_request(usb_host& host, const device_record& device, uint8_t type, uint8_t request,
                        uint16_t value, uint16_t index, uint16_t length, void* data, uint16_t* done);

#endif
