// The extended printer services' named calls: DOS IOCTL on the LPTn devices and the INT 17h
// extended functions, their registers built here and their answers read by meaning. Logic, so the
// unit tests run it over a register-level fake of the gate.
#include "dyemeter/xps.h"

#include "frame/dos.h"
#include "frame/far.h"
#include "frame/stream.h"

namespace {

constexpr uint8_t PRINTER_READY = 0x90;      // AH status: not busy, selected, nothing else

// The generic IOCTL query that a driver with the extended services answers on its LPTn devices.
constexpr uint8_t IOCTL_CATEGORY_PRINTER = 0x05;
constexpr uint8_t IOCTL_FUNCTION_XPS = 0x60;

constexpr uint16_t MIN_DEVICE_ID_BYTES = 10;  // a shorter answer holds no usable field

// Every operation but the status read writes its trace line straight to standard output, outside
// the report writer, just before its INT 17h call.
void call_printer(const char* trace, xps_registers& r) {
    stream_write_text(STDOUT_HANDLE, "\n");
    stream_write_text(STDOUT_HANDLE, trace);
    stream_write_text(STDOUT_HANDLE, "\n");
    xps_interrupt(r);
}

// Opens a DOS device, asks the extended-services IOCTL and closes it again: 1 when it answered,
// 0 when it refused, -1 when the device does not open (or, with `need_character_device`, is
// not a character device).
int16_t ioctl_answers(const char* device, bool need_character_device) {
    uint16_t handle;
    if (!dos_open(device, OPEN_READ_WRITE, &handle)) return -1;
    int16_t answered = -1;
    if (!need_character_device || (dos_device_info(handle) & DEVICE_INFO_CHARACTER))
        answered = dos_ioctl_query(handle, IOCTL_CATEGORY_PRINTER, IOCTL_FUNCTION_XPS);
    dos_close(handle);
    return answered;
}

xps_registers install_check(const char* trace, uint16_t dx) {
    xps_registers r{};
    r.ax = XPS_INSTALL_CHECK;
    r.bx = XPS_SIGNATURE_BX;
    r.cx = XPS_SIGNATURE_CX;
    r.dx = dx;
    call_printer(trace, r);
    return r;
}

// One transfer function with DS:BX = buffer, CX = length, DX = port.
xps_registers transfer(const char* trace, uint16_t function, int16_t port_index, const void* buffer,
                       uint16_t length) {
    seg_off at = data_far_pointer(buffer);
    xps_registers r{};
    r.ax = function;
    r.bx = at.off;
    r.ds = at.seg;
    r.cx = length;
    r.dx = static_cast<uint16_t>(port_index);
    call_printer(trace, r);
    return r;
}

bool transfer_done(const xps_registers& r) { return r.ax == XPS_DONE || r.ax == XPS_DONE_SHORT; }

}  // namespace

int16_t xps_present() {
    int16_t answered = ioctl_answers("LPT9", true);
    if (answered < 0) return -1;
    if (answered) return 0;
    xps_registers r = install_check("Test Extended Functions BIOS", XPS_ALL_PORTS);
    bool found = r.ax == 0 && r.bx == XPS_SIGNATURE_CX && r.cx == XPS_SIGNATURE_BX && r.dx == XPS_ALL_PORTS;
    return found ? 0 : -1;
}

int16_t xps_test_port(int16_t port_index) {
    char device[] = "LPT1";
    device[3] = static_cast<char>('1' + port_index);
    if (ioctl_answers(device, false) > 0) return 1;
    xps_registers r = install_check("Test Port BIOS", static_cast<uint16_t>(port_index));
    return r.ax == 0 && r.bx != XPS_SIGNATURE_BX ? 1 : 0;
}

int16_t xps_printer_attached(int16_t port_index) {
    xps_registers r{};
    r.ax = static_cast<uint16_t>(PRINTER_GET_STATUS << 8);
    r.dx = static_cast<uint16_t>(port_index);
    xps_interrupt(r);
    return (r.ax >> 8) == PRINTER_READY ? 1 : 0;
}

int16_t xps_get_device_id(int16_t port_index, char* buffer, uint16_t length) {
    xps_registers r = transfer("Get Device ID BIOS", XPS_GET_DEVICE_ID, port_index, buffer, length);
    return transfer_done(r) && r.cx > MIN_DEVICE_ID_BYTES ? 1 : 0;
}

uint16_t xps_read(int16_t port_index, char* buffer, uint16_t length) {
    xps_registers r = transfer("Read BIOS", XPS_READ, port_index, buffer, length);
    if (!transfer_done(r)) return 0;
    // A driver that claims more than was asked for must not make the caller read past its buffer.
    return r.cx < length ? r.cx : length;
}

int16_t xps_write(int16_t port_index, const uint8_t* data, uint16_t length) {
    xps_registers r = transfer("Write BIOS", XPS_WRITE, port_index, data, length);
    return r.ax == XPS_DONE ? 1 : 0;
}
