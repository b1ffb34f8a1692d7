// PLUGLIST's side of the USB host driver interface (frame/usb_driver_interface.h): its request block,
// and one named call per driver function that gives its answer as named results.
#ifndef PLUGLIST_USB_DRIVER_H
#define PLUGLIST_USB_DRIVER_H

#include <stdint.h>

#include "frame/usb_driver_interface.h"

// The one request block of the run, zero at start. Each call sets only the fields its function
// reads; the others keep what earlier calls left.
extern usb_request_block driver_request;

// What the driver hands back.
struct usb_registers {
    uint16_t ax, bx, cx, dx;
};

// The platform's call (pluglist/platform/usb_driver_gate.cpp; the tests put a fake in its place),
// beside the installation check usb_driver_answers() of frame/usb_driver_interface.h.
// Calls the driver with the request block as it stands.
usb_registers usb_driver_call();

// Returns only when the driver answers; otherwise reports on standard error, beeps, ends with 3.
void usb_driver_present();

// The named calls: each fills the request block for its function, calls the driver and gives the
// answer by meaning. Those whose function the reports test for success give 1 on AX = 0.

// Function 2.
struct usb_host_info {
    uint8_t type;         // BX bits 3-0: 1 UHCI, 2 OHCI, 3 EHCI
    bool pci;             // BX bit 4: on the PCI bus
    uint8_t irq;          // CL
    uint8_t root_ports;   // CH
};
int16_t usb_driver_host_info(uint8_t host, usb_host_info* info);

// Function 3.
struct usb_host_pci_ids {
    uint16_t pci_vendor;  // BX
    uint16_t pci_device;  // CX
};
usb_host_pci_ids usb_driver_host_pci_ids(uint8_t host);

// Function 67.
struct usb_device_status {
    bool enumerating;     // BX bit 15
    bool test_mode;       // BX bit 11
    bool wakeup_enabled;  // BX bit 10
    bool wakeup_capable;  // BX bit 9
    bool reset_failed;    // BX bit 8: reset or enumeration failed at `error_stage` with `error_code`
    uint8_t configuration;  // BL
    uint8_t error_stage;    // CL
    uint16_t error_code;    // DX
};
int16_t usb_driver_device_status(uint8_t host, uint8_t address, usb_device_status* status);

// The three class codes of a device (function 65) or of an interface setting (function 113).
struct usb_class_codes {
    uint8_t cls, subclass, protocol;  // BL, BH, CL
};

// Function 66.
struct usb_device_ids {
    uint16_t vendor;      // BX
    uint16_t product;     // CX
};
usb_device_ids usb_driver_device_ids(uint8_t host, uint8_t address);

// Function 65.
struct usb_device_class {
    usb_class_codes codes;
    uint8_t usb_major;    // CH bits 7-4
    uint8_t usb_minor;    // CH bits 3-0
    bool low_speed;       // DX bit 0
};
usb_device_class usb_driver_device_class(uint8_t host, uint8_t address);

// Function 33.
struct usb_device_hub {
    uint8_t hub_address;  // BL, USB_NO_HUB when the device hangs on no hub
    uint8_t hub_port;     // BH
};
usb_device_hub usb_driver_device_hub(uint8_t host, uint8_t address);

// Function 49.
struct usb_device_power {
    uint16_t power_ma;    // BX
    bool power_flag;      // CX bit 0
};
usb_device_power usb_driver_device_power(uint8_t host, uint8_t address);

// Function 113.
struct usb_interface_info {
    usb_class_codes codes;
    bool active;          // CX bit 8
    bool owned;           // CX bit 9
};
int16_t usb_driver_interface(uint8_t host, uint8_t address, uint8_t interface, uint8_t setting,
                         usb_interface_info* info);

// Function 229: the driver copies its New Device Notification Table into `table`, 16 bytes for
// each of its handles; a notify segment of 0 marks an entry not in use.
constexpr uint16_t USB_NOTIFY_ENTRIES = 128;
struct __attribute__((packed)) usb_notify_entry {
    uint16_t vendor;              // 00h vendor ID
    uint16_t product;             // 02h product ID
    uint8_t device_class;         // 04h
    uint8_t device_subclass;      // 05h
    uint8_t device_protocol;      // 06h
    uint8_t interface_class;      // 07h
    uint8_t interface_subclass;   // 08h
    uint8_t interface_protocol;   // 09h
    uint16_t packet_id;           // 0Ah user packet ID
    uint16_t notify_offset;       // 0Ch notify address, offset
    uint16_t notify_segment;      // 0Eh notify address, segment
};
static_assert(sizeof(usb_notify_entry) == 16, "the driver's table has 16-byte entries");
// The six class codes follow one another from 04h to 09h.
static_assert(__builtin_offsetof(usb_notify_entry, device_class) == 0x04);
static_assert(__builtin_offsetof(usb_notify_entry, interface_protocol) == 0x09);
static_assert(__builtin_offsetof(usb_notify_entry, packet_id) == 0x0A);
static_assert(__builtin_offsetof(usb_notify_entry, notify_segment) == 0x0E);
constexpr uint16_t USB_NOTIFY_TABLE_SIZE = USB_NOTIFY_ENTRIES * sizeof(usb_notify_entry);
static_assert(USB_NOTIFY_TABLE_SIZE == 2048);

void usb_driver_notify_table(usb_notify_entry table[USB_NOTIFY_ENTRIES]);

#endif
