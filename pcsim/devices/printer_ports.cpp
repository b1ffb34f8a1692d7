// Answers of the extended printer functions: the port decides what is served, the printer the rest.
#include "pcsim/devices/printer_ports.h"

namespace pcsim::devices {

namespace {

// Answers the driver calls from the port's settings first and hands the rest to the attached
// printer. Device ID, write and read go through served_port(), which yields null for a number out
// of range or a port with neither interface; only then is a missing printer reported, as a
// timeout.
printer_port* served_port(printer_driver_model& model, uint16_t port) {
    if (port >= XPS_PORT_COUNT || !model.ports[port].served()) return nullptr;
    return &model.ports[port];
}

}  // namespace

std::optional<xps_registers> xps_install_answer(const printer_driver_model& model) {
    if (!model.install_check_answers) return std::nullopt;
    // The fields are in the order AX, BX, CX, DX, so the two signatures come back swapped:
    // BX=5421h and CX=4C50h.
    xps_registers r{XPS_OK, XPS_SIGNATURE_CX, XPS_SIGNATURE_BX, XPS_ALL_PORTS};
    if (model.install_ax) r.ax = *model.install_ax;
    if (model.install_bx) r.bx = *model.install_bx;
    if (model.install_cx) r.cx = *model.install_cx;
    if (model.install_dx) r.dx = *model.install_dx;
    return r;
}

xps_registers xps_port_test(const printer_driver_model& model, uint16_t port) {
    // Needs int17 itself: a port with only ioctl fails this test, yet its transfers are still
    // served. On failure the signatures are not swapped.
    if (port < XPS_PORT_COUNT && model.ports[port].int17) {
        return {XPS_OK, XPS_SIGNATURE_CX, XPS_SIGNATURE_BX, port};
    }
    return {XPS_ERR_NOT_SERVED, XPS_SIGNATURE_BX, XPS_SIGNATURE_CX, port};
}

std::optional<uint8_t> xps_status(printer_driver_model& model, uint16_t port) {
    // Tests `listed`, not served(), so a port that serves nothing still gives a status.
    if (port >= XPS_PORT_COUNT || !model.ports[port].listed) return std::nullopt;
    printer_port& p = model.ports[port];
    return p.printer ? p.printer->status() : p.empty_status;
}

xps_transfer xps_device_id(printer_driver_model& model, uint16_t port, uint16_t max) {
    printer_port* p = served_port(model, port);
    if (p == nullptr) return xps_refused(XPS_ERR_NOT_SERVED, "port not served");
    if (!p->printer) return xps_refused(XPS_TIMEOUT, "no Device ID");
    return p->printer->device_id(max);
}

xps_transfer xps_write(printer_driver_model& model, uint16_t port, const uint8_t* data, uint16_t length) {
    printer_port* p = served_port(model, port);
    if (p == nullptr) return xps_refused(XPS_ERR_NOT_SERVED, "port not served");
    if (!p->printer) return xps_refused(XPS_TIMEOUT, "nothing attached");
    return p->printer->write(data, length);
}

xps_transfer xps_read(printer_driver_model& model, uint16_t port, uint16_t max) {
    printer_port* p = served_port(model, port);
    if (p == nullptr) return xps_refused(XPS_ERR_NOT_SERVED, "port not served");
    if (!p->printer) return xps_refused(XPS_TIMEOUT, "nothing attached");
    return p->printer->read(max);
}

bool xps_ioctl_query(const printer_driver_model& model, uint16_t port, uint16_t cx) {
    // Depends on the port's setting alone; no printer has to be attached.
    return port < XPS_PORT_COUNT && model.ports[port].ioctl && cx == XPS_IOCTL_QUERY_CX;
}

}  // namespace pcsim::devices
