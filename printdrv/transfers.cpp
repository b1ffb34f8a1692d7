// The printers' transfers through the host driver: one request block filled per call, a device
// that stopped answering marked gone, a stalled bulk pipe cleared, the toggles carried.
#include <string.h>

#include "frame/platform/sections.h"
#include "frame/usb_transfer_interface.h"
#include "printdrv/usb_printer.h"

RESIDENT_BSS usb_printer printers[XPS_PORTS];

namespace {

// Filled afresh by every call (the PSP's scratch bytes hold the LPTn devices' name of an open).
RESIDENT_BSS usb_transfer_block block;

RESIDENT_CODE bool gone_answer(uint16_t ax) {
    return ax == USB_ERR_NO_RESPONSE || ax == USB_ERR_NO_DEVICE || ax == USB_ERR_NO_HOST;
}

RESIDENT_CODE void start_block(const usb_printer& p, uint8_t function, seg_off buffer, uint16_t length, uint16_t time_out_ms) {
    memset(&block, 0, sizeof block);
    block.function = function;
    block.host = p.host;
    block.address = p.address;
    block.time_out_ms = time_out_ms;
    block.buffer_offset = buffer.off;
    block.buffer_segment = buffer.seg;
    block.buffer_length = length;
}

RESIDENT_CODE usb_answer run(usb_printer& p) {
    // With the host driver gone, INT 14h leads to a handler that knows nothing of the block.
    const usb_answer a = usb_gate_driver_present() ? usb_gate_call(&block) : usb_answer{USB_ERR_NO_HOST, 0, 0, 0};
    if (gone_answer(a.ax)) p.flags |= PRINTER_GONE;
    return a;
}

}  // namespace

RESIDENT_CODE usb_answer printer_control(usb_printer& p, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                                         seg_off buffer, uint16_t length) {
    start_block(p, USB_FN_CONTROL_TRANSFER, buffer, length, CONTROL_TIME_OUT_MS);
    block.setup[0] = type;
    block.setup[1] = request;
    block.setup[2] = static_cast<uint8_t>(value);
    block.setup[3] = static_cast<uint8_t>(value >> 8);
    block.setup[4] = static_cast<uint8_t>(index);
    block.setup[5] = static_cast<uint8_t>(index >> 8);
    block.setup[6] = static_cast<uint8_t>(length);
    block.setup[7] = static_cast<uint8_t>(length >> 8);
    return run(p);
}

RESIDENT_CODE usb_answer printer_bulk(usb_printer& p, bool in, seg_off buffer, uint16_t length, uint16_t time_out_ms) {
    const uint8_t endpoint = in ? p.in_endpoint : p.out_endpoint;
    uint8_t& toggle = in ? p.in_toggle : p.out_toggle;
    start_block(p, USB_FN_BULK_TRANSFER, buffer, length, time_out_ms);
    block.endpoint = endpoint;
    block.packet_size = in ? p.in_packet : p.out_packet;
    block.toggle = toggle;
    const usb_answer a = run(p);
    // A transfer refused before it ran moved no packet.
    if (a.ax != USB_ERR_BAD_TRANSFER) toggle = static_cast<uint8_t>(a.dx & 1);
    if (a.ax == USB_ERR_STALLED) {
        printer_control(p, TYPE_STANDARD_ENDPOINT, CLEAR_FEATURE, ENDPOINT_HALT, endpoint, seg_off{0, 0}, 0);
        toggle = 0;
    }
    return a;
}

RESIDENT_CODE void printer_soft_reset(usb_printer& p) {
    printer_control(p, TYPE_CLASS_OTHER, SOFT_RESET, 0, p.interface, seg_off{0, 0}, 0);
    p.out_toggle = 0;
    p.in_toggle = 0;
    p.held_count = 0;
}
