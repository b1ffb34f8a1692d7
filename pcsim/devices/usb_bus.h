// The USB bus behind the simulated host driver: hosts, devices, interfaces, the notification table,
// and the register answers of each driver function.
#ifndef PCSIM_DEVICES_USB_BUS_H
#define PCSIM_DEVICES_USB_BUS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pcsim::devices {

constexpr uint16_t USB_SIGNATURE_BX = 0x5553;
constexpr uint16_t USB_SIGNATURE_CX = 0x4221;
constexpr uint16_t USB_INSTALL_CHECK = 0x5000;
constexpr uint16_t USB_FUNCTION_CALL = 0x5001;

constexpr uint8_t USB_HOST_COUNT = 16;
constexpr uint8_t USB_FIRST_ADDRESS = 1;
constexpr uint8_t USB_LAST_ADDRESS = 127;
constexpr uint8_t USB_ALL_HOSTS = 0xFF;       // host index of the table copy
constexpr uint8_t USB_NO_HUB = 0xFF;          // hub address of a device on no hub
constexpr size_t USB_NOTIFY_ENTRIES = 128;
constexpr size_t USB_NOTIFY_TABLE_SIZE = 2048;

// Function codes (request block offset 00h).
constexpr uint8_t USB_FN_HOST_INFO = 2;
constexpr uint8_t USB_FN_HOST_PCI_IDS = 3;
constexpr uint8_t USB_FN_DEVICE_STATUS = 67;
constexpr uint8_t USB_FN_DEVICE_IDS = 66;
constexpr uint8_t USB_FN_DEVICE_CLASS = 65;
constexpr uint8_t USB_FN_DEVICE_HUB = 33;
constexpr uint8_t USB_FN_DEVICE_POWER = 49;
constexpr uint8_t USB_FN_INTERFACE = 113;
constexpr uint8_t USB_FN_NOTIFY_TABLE = 229;

// AX answers of a function call; every other register of a failed call is 0.
constexpr uint16_t USB_OK = 0x0000;
constexpr uint16_t USB_ERR_NO_HOST = 0x0001;         // host index unknown (or not 0FFh for the table)
constexpr uint16_t USB_ERR_NO_DEVICE = 0x0002;       // no device at the address
constexpr uint16_t USB_ERR_NO_INTERFACE = 0x0003;    // no such interface or alternate setting
constexpr uint16_t USB_ERR_BAD_FUNCTION = 0x0004;    // function code unknown
constexpr uint16_t USB_ERR_SHORT_BUFFER = 0x0005;    // table buffer shorter than 2048 bytes: cut to its length
constexpr uint16_t USB_ERR_ENUMERATING = 0x0006;     // device still being enumerated: no descriptor data yet

// Function 2, BX; function 67, BX.
constexpr uint16_t USB_HOST_TYPE_MASK = 0x000F;
constexpr uint8_t USB_HOST_UNKNOWN = 0;
constexpr uint8_t USB_HOST_UHCI = 1;
constexpr uint8_t USB_HOST_OHCI = 2;
constexpr uint8_t USB_HOST_EHCI = 3;
constexpr uint8_t USB_HOST_XHCI = 4;                  // a type with no name in the driver's convention
constexpr uint16_t USB_HOST_PCI_BUS = 0x0010;
constexpr uint16_t USB_DEV_ENUMERATING = 0x8000;
constexpr uint16_t USB_DEV_TEST_MODE = 0x0800;        // bit 11
constexpr uint16_t USB_DEV_WAKEUP_ENABLED = 0x0400;   // bit 10
constexpr uint16_t USB_DEV_WAKEUP_CAPABLE = 0x0200;   // bit 9
constexpr uint16_t USB_DEV_RESET_FAILED = 0x0100;     // bit 8
// Function 65, DX; function 49, CX.
constexpr uint16_t USB_DEV_LOW_SPEED = 0x0001;        // bit 0
constexpr uint16_t USB_DEV_POWER_FLAG = 0x0001;       // bit 0
// Function 113, CX.
constexpr uint16_t USB_IF_ACTIVE = 0x0100;            // bit 8
constexpr uint16_t USB_IF_OWNED = 0x0200;             // bit 9

// The driver request block at DS:DX. Multi-byte fields are little-endian.
#pragma pack(push, 1)
struct usb_request_block {
    uint8_t function;          // 00h function code
    uint8_t reserved_01;       // 01h
    uint8_t host;              // 02h host index
    uint8_t address;           // 03h device address
    uint8_t setting;           // 04h alternate setting
    uint8_t reserved_05;       // 05h
    uint8_t interface;         // 06h interface number
    uint8_t reserved_07[17];   // 07h
    uint16_t buffer_offset;       // 18h buffer offset
    uint16_t buffer_segment;       // 1Ah buffer segment
    uint16_t buffer_length;    // 1Ch buffer length in bytes
    uint8_t reserved_1e[34];   // 1Eh
};
#pragma pack(pop)
static_assert(sizeof(usb_request_block) == 64);
static_assert(offsetof(usb_request_block, host) == 0x02);
static_assert(offsetof(usb_request_block, setting) == 0x04);
static_assert(offsetof(usb_request_block, interface) == 0x06);
static_assert(offsetof(usb_request_block, buffer_offset) == 0x18);
static_assert(offsetof(usb_request_block, buffer_length) == 0x1C);

struct usb_setting {
    uint8_t number = 0;
    uint8_t cls = 0, subclass = 0, protocol = 0;
    bool active = false;       // function 113 CX bit 8
    bool owned = false;        // function 113 CX bit 9
    bool operator==(const usb_setting&) const = default;
};

struct usb_interface {
    uint8_t number = 0;
    std::vector<usb_setting> settings;
    bool operator==(const usb_interface&) const = default;
};

struct usb_reset_error {
    uint8_t stage = 0;         // function 67 CL
    uint16_t code = 0;         // function 67 DX
    bool operator==(const usb_reset_error&) const = default;
};

struct usb_device {
    uint8_t address = 0;
    bool enumerating = false;
    bool test_mode = false, wakeup_enabled = false, wakeup_capable = false;
    std::optional<usb_reset_error> reset_error;
    uint8_t configuration = 1;
    uint16_t vendor = 0, product = 0;
    uint8_t cls = 0, subclass = 0, protocol = 0;
    uint8_t usb_major = 2, usb_minor = 0;
    bool low_speed = false;
    uint8_t hub_address = USB_NO_HUB, hub_port = 0;
    uint16_t power_ma = 0;
    bool power_flag = false;
    std::vector<usb_interface> interfaces;
    bool operator==(const usb_device&) const = default;
};

struct usb_host {
    uint8_t index = 0;
    uint8_t type = 0;          // bits 3-0 of function 2 BX: 1 UHCI, 2 OHCI, 3 EHCI, others as given
    bool pci = true;
    uint8_t irq = 0;
    uint8_t root_ports = 0;
    uint16_t pci_vendor = 0, pci_device = 0;
    std::vector<usb_device> devices;
    bool operator==(const usb_host&) const = default;
};

// 16 bytes per handle.
#pragma pack(push, 1)
struct usb_notify_entry {
    uint16_t vendor;           // 0 vendor ID
    uint16_t product;          // 2 product ID
    uint8_t device_class;      // 4
    uint8_t device_subclass;   // 5
    uint8_t device_protocol;   // 6
    uint8_t interface_class;   // 7
    uint8_t interface_subclass;  // 8
    uint8_t interface_protocol;  // 9
    uint16_t packet_id;        // 10 user packet ID
    uint16_t notify_offset;    // 12 notify address, offset
    uint16_t notify_segment;   // 14 notify address, segment (0: not in use)
    bool operator==(const usb_notify_entry&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(usb_notify_entry) == 16);
static_assert(offsetof(usb_notify_entry, packet_id) == 10);
static_assert(offsetof(usb_notify_entry, notify_segment) == 14);
static_assert(sizeof(usb_notify_entry) * USB_NOTIFY_ENTRIES == USB_NOTIFY_TABLE_SIZE);

struct usb_registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Registers that replace an answer's (nullopt = keep the answer's).
struct usb_register_patch {
    std::optional<uint16_t> ax, bx, cx, dx;
    bool operator==(const usb_register_patch&) const = default;
};
void usb_apply_patch(const usb_register_patch& patch, usb_registers& regs);

// Replaces registers of one function's answer for the inputs it names (nullopt = any value).
struct usb_override {
    uint8_t function = 0;
    std::optional<uint8_t> host, address, interface, setting;
    usb_register_patch regs;
    bool operator==(const usb_override&) const = default;
};

// The one model of a USB bus: plain data, built once, then only read by the answers below. Every
// source of a bus builds this same struct with a builder of its own (the machine file's "usb_host"
// section through read_usb_bus; lsusb text and a sysfs tree through pcsim/import/), and the host driver
// (drivers/usb_host.*) serves whichever was built. A builder keeps what the answers rely on: host
// indices 0-15 and each once, device addresses 1-127 and each once per host, notification handles
// 0-127; an override names only the inputs its function reads. What a source cannot tell stays at
// the defaults above (a source that knows no power draw leaves power_ma at 0).
struct usb_bus {
    std::vector<usb_host> hosts;
    std::array<usb_notify_entry, USB_NOTIFY_ENTRIES> notify_table{};
    std::vector<usb_override> overrides;
    usb_register_patch install_patch;   // replaces registers of the installation check's answer
    bool operator==(const usb_bus&) const = default;
};

// What a function call does: the registers to return and, for the table copy, how many bytes
// of `usb_notify_table_bytes` go to the request block's buffer.
struct usb_answer {
    usb_registers regs;
    uint16_t copy_length = 0;
};

// Which request block fields a function code reads (for matching overrides and for the trace).
struct usb_function_inputs {
    bool host, address, interface_and_setting, buffer;
};
usb_function_inputs usb_inputs_of(uint8_t function);
bool usb_function_known(uint8_t function);

// Answer of AX=5000h with the signatures; DX is the caller's unless the machine file sets it.
usb_registers usb_install_answer(const usb_bus& bus, uint16_t dx_in);
// Answer of AX=5001h with the signatures and `block` at DS:DX.
usb_answer usb_call(const usb_bus& bus, const usb_request_block& block);
std::array<uint8_t, USB_NOTIFY_TABLE_SIZE> usb_notify_table_bytes(const usb_bus& bus);

const usb_host* usb_find_host(const usb_bus& bus, uint8_t index);
const usb_device* usb_find_device(const usb_host& host, uint8_t address);

}  // namespace pcsim::devices

#endif
