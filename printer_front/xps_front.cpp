// The extended printer services' register conventions: installation check and port test, the
// Device ID, write and read, and the BIOS functions a driver answers for its ports.
#include "printer_front/xps_front.h"

#include "frame/platform/sections.h"

namespace {

constexpr uint16_t XPS_TEST = 0x1B00;            // installation check (DX=FFFFh) and port test
constexpr uint16_t XPS_DEVICE_ID = 0x1B20;
constexpr uint16_t XPS_WRITE = 0x1B21;
constexpr uint16_t XPS_READ = 0x1B22;
constexpr uint16_t SIGNATURE_BX = 0x4C50;
constexpr uint16_t SIGNATURE_CX = 0x5421;
constexpr uint16_t ALL_PORTS = 0xFFFF;

RESIDENT_CODE void answer_signatures(xps_registers& r) {
    r.ax = XPS_OK;
    r.bx = SIGNATURE_CX;
    r.cx = SIGNATURE_BX;
}

// INT 17/1B20-1B22 on DS:BX with CX bytes.
RESIDENT_CODE void transfer(xps_registers& r) {
    const uint16_t port = r.dx;
    xps_transfer t{XPS_NOT_SERVED, 0};
    if (port < XPS_PORTS && xps_port_served(port)) {
        const seg_off buffer{r.bx, r.ds};
        if (r.ax == XPS_DEVICE_ID) t = xps_device_id(port, buffer, r.cx);
        else if (r.ax == XPS_WRITE) t = xps_write(port, buffer, r.cx);
        else t = xps_read(port, buffer, r.cx);
    }
    r.ax = t.ax;
    r.cx = t.cx;
}

}  // namespace

RESIDENT_CODE void xps_answer_installed(xps_registers& r) {
    answer_signatures(r);
    r.dx = ALL_PORTS;
}

RESIDENT_CODE int xps_answer_call(xps_registers& r) {
    const uint16_t port = r.dx;
    if (r.ax == XPS_TEST && r.bx == SIGNATURE_BX && r.cx == SIGNATURE_CX) {
        if (port == ALL_PORTS) return xps_installation_check(r);
        // INT 17/1B00 with DX=port - TEST PORT: AX=0001h with BX, CX as they came for a port not served.
        if (port < XPS_PORTS && xps_port_test(port)) answer_signatures(r);
        else r.ax = XPS_NOT_SERVED;
        return 1;
    }
    if (r.ax == XPS_DEVICE_ID || r.ax == XPS_WRITE || r.ax == XPS_READ) {
        transfer(r);
        return 1;
    }
    const uint8_t function = static_cast<uint8_t>(r.ax >> 8);
    if (function > XPS_BIOS_STATUS || port >= XPS_PORTS) return 0;
    const int16_t status = xps_bios_function(function, port, static_cast<uint8_t>(r.ax));
    if (status < 0) return 0;
    r.ax = static_cast<uint16_t>(status << 8 | (r.ax & 0x00FF));
    return 1;
}
