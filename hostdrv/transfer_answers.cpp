// The transfer functions: a request block is checked field by field before anything goes on the
// bus, since it comes from another program; the device's endpoint 0 and speed are the table's.
#include "hostdrv/transfer_answers.h"

#include "frame/platform/sections.h"
#include "hostdrv/bus_table.h"

namespace {

constexpr uint32_t CONVENTIONAL_MEMORY_END = 0xA0000;
constexpr uint16_t PACKET_SIZE_MAX = 64;
constexpr uint8_t ENDPOINT_NUMBER = 0x0F;
constexpr uint8_t TOGGLE_MAX = 1;

// Status bits of a failed packet (the low byte of a TRANSFER_STATUS result).
constexpr uint8_t STATUS_STALLED = 0x40;
constexpr uint8_t STATUS_BUFFER = 0x20;
constexpr uint8_t STATUS_BABBLE = 0x10;
constexpr uint8_t STATUS_NO_RESPONSE = 0x04;   // CRC or time-out, three times
constexpr uint8_t STATUS_BIT_STUFF = 0x02;

// The buffer's last byte below A0000h: the data stage goes there by physical address.
RESIDENT_CODE bool in_conventional_memory(uint16_t segment, uint16_t offset, uint16_t length) {
    if (length == 0) return true;
    const uint32_t last = static_cast<uint32_t>(segment) * 16 + offset + length - 1;
    return last < CONVENTIONAL_MEMORY_END;
}

RESIDENT_CODE bool bulk_fields_valid(const usb_transfer_block& b) {
    const uint8_t number = b.endpoint & ENDPOINT_NUMBER;
    return (b.endpoint & ~(ENDPOINT_NUMBER | USB_ENDPOINT_IN)) == 0 && number != 0 && b.toggle <= TOGGLE_MAX &&
           b.packet_size != 0 && b.packet_size <= PACKET_SIZE_MAX;
}

// The transfer being answered: scratch, as the request block's copy is.
RESIDENT_SCRATCH usb_transfer_request request;

}  // namespace

RESIDENT_CODE uint16_t transfer_error(uint16_t result) {
    if (result == TRANSFER_OK) return USB_OK;
    if (result == ERROR_TIMED_OUT) return USB_ERR_TIMED_OUT;
    const uint8_t status = static_cast<uint8_t>(result);
    // A packet that three tries left without a handshake has its stalled bit set too, and so has
    // one that babbled: a stall is the stalled bit alone.
    if (status & STATUS_NO_RESPONSE) return USB_ERR_NO_RESPONSE;
    const uint8_t data_errors = STATUS_BABBLE | STATUS_BUFFER | STATUS_BIT_STUFF;
    return (status & (STATUS_STALLED | data_errors)) == STATUS_STALLED ? USB_ERR_STALLED : USB_ERR_DATA;
}

RESIDENT_CODE void answer_transfer(const usb_transfer_block& b, driver_registers& r) {
    if (b.host >= bus->host_count) {
        r.ax = USB_ERR_NO_HOST;
        return;
    }
    // The root hub is the controller itself: nothing on the bus answers its address.
    const device_record* d = find_device(b.host, b.address);
    if (d == nullptr || d->hub_address == USB_NO_HUB) {
        r.ax = USB_ERR_NO_DEVICE;
        return;
    }
    usb_host* host = answers_transfer_host(b.host);
    if (host == nullptr) {
        r.ax = USB_ERR_NO_HOST;
        return;
    }
    const bool control = b.function == USB_FN_CONTROL_TRANSFER;
    usb_transfer_request& t = request;
    __builtin_memcpy(&t.setup, b.setup, sizeof t.setup);
    t.shape.control = control;
    t.shape.length = control ? t.setup.length : b.buffer_length;
    if (!in_conventional_memory(b.buffer_segment, b.buffer_offset, t.shape.length) ||
        (!control && !bulk_fields_valid(b))) {
        r.ax = USB_ERR_BAD_TRANSFER;
        return;
    }
    // Endpoint 0's packet size is the table's; a bulk endpoint's the caller's.
    const uint8_t direction = control ? t.setup.request_type : b.endpoint;
    t.shape.in = (direction & USB_ENDPOINT_IN) != 0;
    t.shape.toggle = b.toggle;   // a control transfer's data stage starts at toggle 1 whatever this says
    t.shape.packet_size = control ? d->max_packet_0 : b.packet_size;
    t.shape.time_out_ms = b.time_out_ms != 0 ? b.time_out_ms : USB_TRANSFER_TIME_OUT_MS;
    t.endpoint = usb_endpoint{d->address, 0, static_cast<uint8_t>(d->flags & DEVICE_LOW_SPEED),
                              static_cast<uint8_t>(control ? 0 : b.endpoint & ENDPOINT_NUMBER)};
    t.data = usb_data{nullptr, seg_off{b.buffer_offset, b.buffer_segment}};
    t.done = 0;
    const uint16_t result = t.shape.length != 0 || control ? host->transfers->transfer(*host, t) : TRANSFER_OK;
    r.ax = transfer_error(result);
    r.cx = t.done;
    r.dx = control ? 0 : t.shape.toggle;
}
