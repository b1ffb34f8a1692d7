// XFERTEST: calls the USB host driver's transfer functions as a class driver does and prints each
// answer, for the driver's FreeDOS cases. One transfer per run (hexadecimal fields):
//   XFERTEST C host address type request value index length [data bytes]   control transfer
//   XFERTEST O host address endpoint toggle time-out data bytes                  bulk OUT
//   XFERTEST I host address endpoint toggle length time-out                      bulk IN
//   XFERTEST D host address     the device descriptor by a control transfer, beside the table's answers
//   XFERTEST V host address     request blocks the driver must refuse, each with its answer
//   XFERTEST U                  asks the host over COM1 to unplug a device ("R"), waits for its byte
//   XFERTEST S 0 0 offset length   what the driver's resident stack left untouched of its bottom
// Time-outs are decimal milliseconds; an IN or OUT also says whether it took no longer than its
// time-out and one BIOS tick (55 ms) more.
#include "frame/far.h"
#include "frame/platform/bios_layout.h"
#include "frame/platform/machine.h"
#include "frame/usb_transfer_interface.h"
#include "tests/fixtures/dos/print.h"
#include "tests/fixtures/dos/tail.h"

namespace {

constexpr uint16_t BUFFER_SIZE = 1024;
constexpr uint16_t MS_PER_TICK = 55;
constexpr uint16_t CONVENTIONAL_END_SEGMENT = 0xA000;
constexpr uint16_t COM1 = 0x3F8;
constexpr uint16_t LINE_STATUS = COM1 + 5;
constexpr uint8_t DATA_READY = 0x01;
constexpr uint8_t TRANSMITTER_EMPTY = 0x20;
constexpr uint16_t SEND_TRIES = 10000;
constexpr uint32_t SIGNAL_TICKS = 546;     // 30 seconds

uint8_t buffer[BUFFER_SIZE];

uint32_t ticks() {
    const uint16_t base = static_cast<uint16_t>(__builtin_offsetof(bios_data_area, timer_ticks));
    const uint16_t low = far_peek16({base, BIOS_DATA_SEGMENT});
    const uint16_t high = far_peek16({static_cast<uint16_t>(base + 2), BIOS_DATA_SEGMENT});
    return static_cast<uint32_t>(high) << 16 | low;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The rest of the line as bytes, two hexadecimal digits each (blanks between them allowed).
uint16_t take_bytes(const char** cursor) {
    uint16_t n = 0;
    for (;;) {
        while (**cursor == ' ') ++*cursor;
        const int high = hex_digit((*cursor)[0]);
        const int low = high < 0 ? -1 : hex_digit((*cursor)[1]);
        if (low < 0 || n == BUFFER_SIZE) return n;
        buffer[n++] = static_cast<uint8_t>(high << 4 | low);
        *cursor += 2;
    }
}

struct answer {
    uint16_t ax, bx, cx, dx;
};

answer call(const usb_transfer_block& block) {
    cpu_regs r{};
    r.ax = USB_FUNCTION_CALL;
    r.bx = USB_SIGNATURE_BX;
    r.cx = USB_SIGNATURE_CX;
    const seg_off at = data_far_pointer(&block);
    r.dx = at.off;
    r.ds = at.seg;
    machine_int<USB_DRIVER_INT>(r);
    return {r.ax, r.bx, r.cx, r.dx};
}

usb_transfer_block block_for(uint8_t function, uint8_t host, uint8_t address) {
    usb_transfer_block b{};
    b.function = function;
    b.host = host;
    b.address = address;
    const seg_off at = data_far_pointer(buffer);
    b.buffer_offset = at.off;
    b.buffer_segment = at.seg;
    return b;
}

void put_answer(const answer& a) {
    put_text("AX=");
    put_hex16(a.ax);
    put_text("h CX=");
    put_decimal(a.cx);
    put_text(" DL=");
    put_decimal(a.dx & 0xFF);
    if (a.bx != 0 || (a.dx >> 8) != 0) put_text(" (BX or DH not 0)");
    put_line_end();
}

void put_hex_bytes(uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
        char text[4] = {' ', "0123456789ABCDEF"[buffer[i] >> 4], "0123456789ABCDEF"[buffer[i] & 15], 0};
        put_text(text);
        if (i % 16 == 15 || i + 1 == n) put_line_end();
    }
}

void put_time_check(uint32_t before, uint16_t time_out_ms) {
    const uint32_t elapsed_ms = (ticks() - before) * MS_PER_TICK;
    put_check("  within the time-out and a tick", elapsed_ms <= static_cast<uint32_t>(time_out_ms) + 2 * MS_PER_TICK);
}

int control(const char* cursor, uint8_t host, uint8_t address) {
    usb_transfer_block b = block_for(USB_FN_CONTROL_TRANSFER, host, address);
    for (uint16_t i = 0; i < 2; ++i) b.setup[i] = static_cast<uint8_t>(take_hex(&cursor));
    for (uint16_t i = 2; i < 8; i += 2) {
        const uint16_t v = take_hex(&cursor);
        b.setup[i] = static_cast<uint8_t>(v);
        b.setup[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    take_bytes(&cursor);
    const answer a = call(b);
    put_text("control: ");
    put_answer(a);
    if (b.setup[0] & USB_ENDPOINT_IN) put_hex_bytes(a.cx < BUFFER_SIZE ? a.cx : BUFFER_SIZE);
    return a.ax == USB_OK ? 0 : 1;
}

int bulk(const char* cursor, uint8_t host, uint8_t address, bool in) {
    usb_transfer_block b = block_for(USB_FN_BULK_TRANSFER, host, address);
    b.endpoint = static_cast<uint8_t>(take_hex(&cursor));
    b.toggle = static_cast<uint8_t>(take_hex(&cursor));
    b.packet_size = 64;
    if (in) {
        b.buffer_length = take_hex(&cursor);
        if (b.buffer_length > BUFFER_SIZE) b.buffer_length = BUFFER_SIZE;
    }
    b.time_out_ms = take_number(&cursor);
    if (!in) b.buffer_length = take_bytes(&cursor);
    const uint32_t before = ticks();
    const answer a = call(b);
    put_text(in ? "bulk IN: " : "bulk OUT: ");
    put_answer(a);
    if (in) {
        put_text("  ");
        put_bytes(reinterpret_cast<const char*>(buffer), a.cx < BUFFER_SIZE ? a.cx : BUFFER_SIZE);
        put_line_end();
    }
    put_time_check(before, b.time_out_ms != 0 ? b.time_out_ms : USB_TRANSFER_TIME_OUT_MS);
    return a.ax == USB_OK ? 0 : 1;
}

// The device descriptor by GET_DESCRIPTOR, and whether its IDs and class codes are the table's.
int device_descriptor(uint8_t host, uint8_t address) {
    usb_transfer_block b = block_for(USB_FN_CONTROL_TRANSFER, host, address);
    const uint8_t setup[8] = {0x80, 6, 0, 1, 0, 0, 18, 0};
    for (uint16_t i = 0; i < 8; ++i) b.setup[i] = setup[i];
    const answer a = call(b);
    put_text("device descriptor: ");
    put_answer(a);
    put_hex_bytes(a.cx < BUFFER_SIZE ? a.cx : BUFFER_SIZE);
    usb_transfer_block ids = block_for(USB_FN_DEVICE_IDS, host, address);
    const answer i = call(ids);
    usb_transfer_block cls = block_for(USB_FN_DEVICE_CLASS, host, address);
    const answer c = call(cls);
    const uint16_t vendor = static_cast<uint16_t>(buffer[8] | buffer[9] << 8);
    const uint16_t product = static_cast<uint16_t>(buffer[10] | buffer[11] << 8);
    put_check("  IDs as function 66 gives them", i.ax == USB_OK && i.bx == vendor && i.cx == product);
    put_check("  class codes as function 65 gives them",
              c.ax == USB_OK && (c.bx & 0xFF) == buffer[4] && (c.bx >> 8) == buffer[5] && (c.cx & 0xFF) == buffer[6]);
    return a.ax == USB_OK && a.cx == 18 ? 0 : 1;
}

// Blocks the driver must answer without touching the bus.
int refusals(uint8_t host, uint8_t address) {
    struct refusal {
        const char* what;
        uint8_t function, host, address, endpoint, toggle;
        uint16_t packet_size, segment, offset, length;
    };
    const uint16_t own = data_far_pointer(buffer).seg;
    const uint16_t here = data_far_pointer(buffer).off;
    const refusal table[] = {
        {"packet size 0", USB_FN_BULK_TRANSFER, host, address, 0x01, 0, 0, own, here, 8},
        {"packet size 65", USB_FN_BULK_TRANSFER, host, address, 0x01, 0, 65, own, here, 8},
        {"toggle 2", USB_FN_BULK_TRANSFER, host, address, 0x01, 2, 64, own, here, 8},
        {"endpoint 0", USB_FN_BULK_TRANSFER, host, address, 0x80, 0, 64, own, here, 8},
        {"endpoint bits 6-4", USB_FN_BULK_TRANSFER, host, address, 0x12, 0, 64, own, here, 8},
        {"buffer at A000:0000", USB_FN_BULK_TRANSFER, host, address, 0x82, 0, 64, CONVENTIONAL_END_SEGMENT, 0, 1},
        {"buffer ending at A000:0000", USB_FN_BULK_TRANSFER, host, address, 0x82, 0, 64, 0x9FFF, 0x000F, 2},
        {"control into A000:0000", USB_FN_CONTROL_TRANSFER, host, address, 0, 0, 0, CONVENTIONAL_END_SEGMENT, 0, 0},
        {"unknown host", USB_FN_BULK_TRANSFER, 9, address, 0x82, 0, 64, own, here, 8},
        {"unknown address", USB_FN_CONTROL_TRANSFER, host, 99, 0, 0, 0, own, here, 0},
        {"the root hub", USB_FN_CONTROL_TRANSFER, host, 1, 0, 0, 0, own, here, 0},
        {"function 242", 242, host, address, 0, 0, 0, own, here, 0},
    };
    for (const refusal& r : table) {
        usb_transfer_block b = block_for(r.function, r.host, r.address);
        b.endpoint = r.endpoint;
        b.toggle = r.toggle;
        b.packet_size = r.packet_size;
        b.buffer_segment = r.segment;
        b.buffer_offset = r.offset;
        b.buffer_length = r.length;
        // A control transfer's length is its setup packet's: GET_DESCRIPTOR device, 18 bytes.
        const uint8_t setup[8] = {0x80, 6, 0, 1, 0, 0, 18, 0};
        for (uint16_t i = 0; i < 8; ++i) b.setup[i] = setup[i];
        put_text(r.what);
        put_text(": ");
        put_answer(call(b));
    }
    return 0;
}

// The untouched bytes at the bottom of `length` bytes at `offset` of the driver's segment:
// what its resident stack never reached.
int untouched(const char* cursor) {
    const uint16_t offset = take_hex(&cursor);
    const uint16_t length = take_hex(&cursor);
    const uint16_t segment = far_peek16({USB_DRIVER_INT * 4 + 2, 0});
    uint16_t n = 0;
    // The link fills the stack's bytes with two-byte no-operations (66h 90h).
    while (n + 1 < length && far_peek8({static_cast<uint16_t>(offset + n), segment}) == 0x66 &&
           far_peek8({static_cast<uint16_t>(offset + n + 1), segment}) == 0x90) {
        n = static_cast<uint16_t>(n + 2);
    }
    put_text("untouched: ");
    put_decimal(n);
    put_line_end();
    for (uint16_t i = 0; i < 32; ++i) buffer[i] = far_peek8({static_cast<uint16_t>(offset + i), segment});
    put_hex_bytes(32);
    return 0;
}

// The host unplugs the device when it reads "R" on COM1, then sends a byte back.
int unplug() {
    for (uint16_t i = 0; i < SEND_TRIES && (port_in8(LINE_STATUS) & TRANSMITTER_EMPTY) == 0; ++i) {
    }
    port_out8(COM1, 'R');
    const uint32_t before = ticks();
    while ((port_in8(LINE_STATUS) & DATA_READY) == 0) {
        if (ticks() - before > SIGNAL_TICKS) {
            put_line("no signal from the host");
            return 1;
        }
    }
    port_in8(COM1);
    put_line("unplugged");
    return 0;
}

}  // namespace

int main() {
    static fixture_tail tail;
    read_tail(&tail);
    const char* cursor = tail.text;
    while (*cursor == ' ') ++cursor;
    const char command = *cursor != 0 ? static_cast<char>(*cursor++ & ~0x20) : 0;
    const uint8_t host = static_cast<uint8_t>(take_hex(&cursor));
    const uint8_t address = static_cast<uint8_t>(take_hex(&cursor));
    switch (command) {
    case 'C': return control(cursor, host, address);
    case 'O': return bulk(cursor, host, address, false);
    case 'I': return bulk(cursor, host, address, true);
    case 'D': return device_descriptor(host, address);
    case 'V': return refusals(host, address);
    case 'S': return untouched(cursor);
    case 'U': return unplug();
    default: put_line("usage: XFERTEST C|O|I|D|V host address ..."); return 2;
    }
}
