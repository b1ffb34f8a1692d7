// The machine description a stand-in loads (standins/FORMAT.md): header and records, byte for byte.
// The stand-ins read these records and the host tool standin_describe fills them, so this header
// compiles on both sides.
#ifndef STANDINS_DESCRIPTION_H
#define STANDINS_DESCRIPTION_H

#include <stdint.h>

constexpr uint8_t DESCRIPTION_MAGIC[4] = {0x44, 0x53, 0x43, 0x1A};
constexpr uint8_t DESCRIPTION_VERSION = 1;
constexpr uint8_t KIND_USB_HOST = 1;
constexpr uint8_t KIND_PRINTER = 2;

// The longest description a stand-in loads, and so the longest the tool writes: the room the load
// reads the file into, which shares the one 64 KiB segment with the PSP, the program and its
// stack (the link refuses a stand-in that does not fit). What stays resident is the resident part
// and the description alone.
constexpr uint16_t DESCRIPTION_LENGTH_MAX = 0xC000;

// Register patch bits (installation check patches and overrides).
constexpr uint8_t PATCH_AX = 0x01;
constexpr uint8_t PATCH_BX = 0x02;
constexpr uint8_t PATCH_CX = 0x04;
constexpr uint8_t PATCH_DX = 0x08;

struct __attribute__((packed)) description_header {
    uint8_t magic[4];          // 00h 44h 53h 43h 1Ah
    uint8_t version;           // 04h
    uint8_t kind;              // 05h
    uint16_t length;           // 06h whole file, header included
    uint16_t checksum;         // 08h byte sum of the file without these two bytes
    uint16_t reserved;         // 0Ah
};
static_assert(sizeof(description_header) == 12);

struct __attribute__((packed)) register_patch {
    uint8_t mask;              // 00h PATCH_ bits
    uint16_t ax, bx, cx, dx;   // 01h
};
static_assert(sizeof(register_patch) == 9);

// Kind 1.
struct __attribute__((packed)) usb_description {
    description_header header; // 00h
    uint8_t host_count;        // 0Ch
    register_patch install;    // 0Dh installation check patch
    uint16_t hosts;            // 16h offset of the host list
    uint16_t override_count;   // 18h
    uint16_t overrides;        // 1Ah
    uint16_t entry_count;      // 1Ch notification entries
    uint16_t entries;          // 1Eh
    uint8_t reserved[4];       // 20h
};
static_assert(sizeof(usb_description) == 0x24);
static_assert(__builtin_offsetof(usb_description, hosts) == 0x16);
static_assert(__builtin_offsetof(usb_description, entries) == 0x1E);

struct __attribute__((packed)) usb_host_record {
    uint8_t index;             // 0
    uint8_t type_and_bus;      // 1 function 2 BL
    uint8_t irq;               // 2
    uint8_t root_ports;        // 3
    uint16_t pci_vendor;       // 4
    uint16_t pci_device;       // 6
    uint16_t device_count;     // 8
    uint16_t devices;          // 10
};
static_assert(sizeof(usb_host_record) == 12);

constexpr uint8_t DEVICE_ENUMERATING = 0x01;
constexpr uint8_t DEVICE_TEST_MODE = 0x02;
constexpr uint8_t DEVICE_WAKEUP_ENABLED = 0x04;
constexpr uint8_t DEVICE_WAKEUP_CAPABLE = 0x08;
constexpr uint8_t DEVICE_RESET_ERROR = 0x10;
constexpr uint8_t DEVICE_LOW_SPEED = 0x20;
constexpr uint8_t DEVICE_POWER_FLAG = 0x40;

struct __attribute__((packed)) usb_device_record {
    uint8_t address;           // 0
    uint8_t flags;             // 1 DEVICE_ bits
    uint8_t configuration;     // 2
    uint8_t error_stage;       // 3
    uint16_t error_code;       // 4
    uint16_t vendor;           // 6
    uint16_t product;          // 8
    uint8_t cls;               // 10
    uint8_t subclass;          // 11
    uint8_t protocol;          // 12
    uint8_t usb_version;       // 13
    uint8_t hub_address;       // 14
    uint8_t hub_port;          // 15
    uint16_t power_ma;         // 16
    uint16_t interface_count;  // 18
    uint16_t interfaces;       // 20
};
static_assert(sizeof(usb_device_record) == 22);

struct __attribute__((packed)) usb_interface_record {
    uint8_t number;            // 0
    uint16_t setting_count;    // 1
    uint16_t settings;         // 3
};
static_assert(sizeof(usb_interface_record) == 5);

constexpr uint8_t SETTING_ACTIVE = 0x01;
constexpr uint8_t SETTING_OWNED = 0x02;

struct __attribute__((packed)) usb_setting_record {
    uint8_t number;            // 0
    uint8_t cls;               // 1
    uint8_t subclass;          // 2
    uint8_t protocol;          // 3
    uint8_t flags;             // 4 SETTING_ bits
};
static_assert(sizeof(usb_setting_record) == 5);

constexpr uint8_t MATCH_HOST = 0x01;
constexpr uint8_t MATCH_ADDRESS = 0x02;
constexpr uint8_t MATCH_INTERFACE = 0x04;
constexpr uint8_t MATCH_SETTING = 0x08;

struct __attribute__((packed)) usb_override_record {
    uint8_t function;          // 0
    uint8_t match;             // 1 MATCH_ bits
    uint8_t host;              // 2
    uint8_t address;           // 3
    uint8_t interface;         // 4
    uint8_t setting;           // 5
    uint8_t registers;         // 6 PATCH_ bits
    uint8_t reserved;          // 7
    uint16_t ax, bx, cx, dx;   // 8
};
static_assert(sizeof(usb_override_record) == 16);

constexpr uint16_t NOTIFY_ENTRY_SIZE = 16;
constexpr uint16_t NOTIFY_ENTRIES = 128;

struct __attribute__((packed)) usb_entry_record {
    uint8_t handle;                    // 0
    uint8_t bytes[NOTIFY_ENTRY_SIZE];  // 1 the entry as the table holds it
};
static_assert(sizeof(usb_entry_record) == 17);

// Kind 2.
constexpr uint8_t PRINTER_PORTS = 9;

struct __attribute__((packed)) printer_port_record {
    uint8_t flags;             // 0 PORT_ bits
    uint8_t dos_device;        // 1 DOS_DEVICE_ value
    uint8_t status;            // 2
    uint8_t reserved;          // 3
    uint16_t device;           // 4 offset of the attached device, 0: none
};
static_assert(sizeof(printer_port_record) == 6);

constexpr uint8_t PORT_LISTED = 0x01;
constexpr uint8_t PORT_IOCTL = 0x02;
constexpr uint8_t PORT_INT17 = 0x04;
constexpr uint8_t DOS_DEVICE_NONE = 0;
constexpr uint8_t DOS_DEVICE_CHARACTER = 1;
constexpr uint8_t DOS_DEVICE_NOT_CHARACTER = 2;

struct __attribute__((packed)) printer_description {
    description_header header;                 // 00h
    uint8_t install_silent;                    // 0Ch 0 answers, 1 silent
    register_patch install;                    // 0Dh
    printer_port_record ports[PRINTER_PORTS];  // 16h
    uint8_t reserved[2];                       // 4Ch
};
static_assert(sizeof(printer_description) == 0x4E);
static_assert(__builtin_offsetof(printer_description, ports) == 0x16);

constexpr uint8_t ATTACHED_DEVICE_ID_ONLY = 1;
constexpr uint8_t ATTACHED_EPSON = 2;

constexpr uint8_t ATTACHED_ID_AX = 0x01;
constexpr uint8_t ATTACHED_ID_CX = 0x02;
constexpr uint8_t ATTACHED_WRITE_FAILS = 0x04;
constexpr uint8_t ATTACHED_READS_EMPTY = 0x08;
constexpr uint8_t ATTACHED_PACKET_MODE = 0x10;
constexpr uint8_t ATTACHED_SILENT_UNTIL_RESET = 0x20;
constexpr uint8_t ATTACHED_AFTER_RESET = 0x40;

// Replies of an Epson-like printer, in the order of the device record.
enum reply_slot : uint8_t { reply_iq, reply_st, reply_rs, reply_slots };

struct __attribute__((packed)) attached_record {
    uint8_t kind;                      // 0
    uint8_t flags;                     // 1 ATTACHED_ bits
    uint16_t device_id_ax;             // 2
    uint16_t device_id_cx;             // 4
    uint16_t device_id;                // 6 counted string, 0: none
    uint16_t replies[reply_slots];     // 8 iq, st, rs (counted strings, 0: no answer)
    uint16_t after_reset[reply_slots]; // 14 the same from the first reset on
    uint16_t reserved;                 // 20
};
static_assert(sizeof(attached_record) == 22);
static_assert(__builtin_offsetof(attached_record, after_reset) == 14);

// A counted string: a 16-bit count, then the bytes.
struct __attribute__((packed)) counted_string {
    uint16_t count;
    uint8_t bytes[];
};

#endif
