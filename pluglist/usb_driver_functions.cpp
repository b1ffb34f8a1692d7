// The named driver calls: the request block filled for each function, the answer's registers
// turned into named results. Logic, so the unit tests run it over a register-level fake driver.
#include "pluglist/usb_driver.h"

#include "frame/far.h"

namespace {

uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word); }
uint8_t high_byte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

// BL, BH and CL: class, subclass and protocol.
usb_class_codes class_codes(const usb_registers& r) { return {low_byte(r.bx), high_byte(r.bx), low_byte(r.cx)}; }

// The registers of the latest call; each named call reads them here right after its own call.
// Static rather than returned by value: a value of 8 bytes is one 64-bit word to the compiler, and
// its spills made each caller realign its stack, some 20 bytes of code in each (and a local costs
// more than a static: cmake/dos.cmake, "stack locals").
usb_registers answer;

void call_for_host(uint8_t function, uint8_t host) {
    driver_request.function = function;
    driver_request.host = host;
    answer = usb_driver_call();
}

// Host and address stay in the request block for the calls that follow about the same device.
void call_for_device(uint8_t function, uint8_t host, uint8_t address) {
    driver_request.address = address;
    call_for_host(function, host);
}
}  // namespace

int16_t usb_driver_host_info(uint8_t host, usb_host_info* info) {
    call_for_host(USB_FN_HOST_INFO, host);
    if (answer.ax != USB_OK) return 0;
    *info = {static_cast<uint8_t>(answer.bx & USB_HOST_TYPE_MASK), (answer.bx & USB_HOST_PCI_BUS) != 0,
             low_byte(answer.cx), high_byte(answer.cx)};
    return 1;
}

usb_host_pci_ids usb_driver_host_pci_ids(uint8_t host) {
    call_for_host(USB_FN_HOST_PCI_IDS, host);
    return {answer.bx, answer.cx};
}

int16_t usb_driver_device_status(uint8_t host, uint8_t address, usb_device_status* status) {
    call_for_device(USB_FN_DEVICE_STATUS, host, address);
    if (answer.ax != USB_OK) return 0;
    *status = {(answer.bx & USB_DEV_ENUMERATING) != 0, (answer.bx & USB_DEV_TEST_MODE) != 0,
               (answer.bx & USB_DEV_WAKEUP_ENABLED) != 0, (answer.bx & USB_DEV_WAKEUP_CAPABLE) != 0,
               (answer.bx & USB_DEV_RESET_FAILED) != 0, low_byte(answer.bx), low_byte(answer.cx), answer.dx};
    return 1;
}

usb_device_ids usb_driver_device_ids(uint8_t host, uint8_t address) {
    call_for_device(USB_FN_DEVICE_IDS, host, address);
    return {answer.bx, answer.cx};
}

usb_device_class usb_driver_device_class(uint8_t host, uint8_t address) {
    call_for_device(USB_FN_DEVICE_CLASS, host, address);
    uint8_t version = high_byte(answer.cx);
    return {class_codes(answer), static_cast<uint8_t>(version >> 4), static_cast<uint8_t>(version & 0x0F),
            (answer.dx & USB_DEV_LOW_SPEED) != 0};
}

usb_device_hub usb_driver_device_hub(uint8_t host, uint8_t address) {
    call_for_device(USB_FN_DEVICE_HUB, host, address);
    return {low_byte(answer.bx), high_byte(answer.bx)};
}

usb_device_power usb_driver_device_power(uint8_t host, uint8_t address) {
    call_for_device(USB_FN_DEVICE_POWER, host, address);
    return {answer.bx, (answer.cx & USB_DEV_POWER_FLAG) != 0};
}

int16_t usb_driver_interface(uint8_t host, uint8_t address, uint8_t interface, uint8_t setting,
                         usb_interface_info* info) {
    driver_request.interface = interface;
    driver_request.setting = setting;
    call_for_device(USB_FN_INTERFACE, host, address);
    if (answer.ax != USB_OK) return 0;
    *info = {class_codes(answer), (answer.cx & USB_IF_ACTIVE) != 0, (answer.cx & USB_IF_OWNED) != 0};
    return 1;
}

void usb_driver_notify_table(usb_notify_entry table[USB_NOTIFY_ENTRIES]) {
    seg_off buffer = data_far_pointer(table);
    driver_request.buffer_offset = buffer.off;
    driver_request.buffer_segment = buffer.seg;
    driver_request.buffer_length = USB_NOTIFY_TABLE_SIZE;
    call_for_host(USB_FN_NOTIFY_TABLE, USB_ALL_HOSTS);
}
