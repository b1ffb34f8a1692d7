// Answers of the extended printer functions, from the ports and the devices attached to them.
#include "pcsim/devices/printer_ports.h"

namespace pcsim::devices {

namespace {

const printer_port* served_port(const printer_driver_model& model, uint16_t port) {
    if (port >= XPS_PORT_COUNT || !model.ports[port].served()) return nullptr;
    return &model.ports[port];
}

xps_transfer refused(uint16_t ax, const char* note) {
    xps_transfer t;
    t.ax = ax;
    t.note = note;
    return t;
}

}  // namespace

std::optional<xps_registers> xps_install_answer(const printer_driver_model& model) {
    if (!model.install_check_answers) return std::nullopt;
    xps_registers r{XPS_OK, XPS_SIGNATURE_CX, XPS_SIGNATURE_BX, XPS_ALL_PORTS};
    if (model.install_ax) r.ax = *model.install_ax;
    if (model.install_bx) r.bx = *model.install_bx;
    if (model.install_cx) r.cx = *model.install_cx;
    if (model.install_dx) r.dx = *model.install_dx;
    return r;
}

xps_registers xps_port_test(const printer_driver_model& model, uint16_t port) {
    if (port < XPS_PORT_COUNT && model.ports[port].int17) {
        return {XPS_OK, XPS_SIGNATURE_CX, XPS_SIGNATURE_BX, port};
    }
    return {XPS_ERR_NOT_SERVED, XPS_SIGNATURE_BX, XPS_SIGNATURE_CX, port};
}

std::optional<uint8_t> xps_status(const printer_driver_model& model, uint16_t port) {
    if (port >= XPS_PORT_COUNT || !model.ports[port].listed) return std::nullopt;
    return model.ports[port].status;
}

xps_transfer xps_device_id(const printer_driver_model& model, uint16_t port, uint16_t max) {
    const printer_port* p = served_port(model, port);
    if (p == nullptr) return refused(XPS_ERR_NOT_SERVED, "port not served");
    if (!p->device || !p->device->device_id) return refused(XPS_TIMEOUT, "no Device ID");
    const attached_device& d = *p->device;
    size_t n = d.device_id->size() < max ? d.device_id->size() : max;
    if (d.device_id_cx && *d.device_id_cx < n) n = *d.device_id_cx;
    xps_transfer t;
    t.bytes.assign(d.device_id->begin(), d.device_id->begin() + static_cast<std::ptrdiff_t>(n));
    t.ax = d.device_id_ax.value_or(XPS_OK);
    t.cx = d.device_id_cx.value_or(static_cast<uint16_t>(n));
    return t;
}

xps_transfer xps_write(printer_driver_model& model, uint16_t port, const uint8_t* data, uint16_t length) {
    if (served_port(model, port) == nullptr) return refused(XPS_ERR_NOT_SERVED, "port not served");
    printer_port& p = model.ports[port];
    if (!p.device) return refused(XPS_TIMEOUT, "nothing attached");
    attached_device& d = *p.device;
    if (d.write_fails) return refused(XPS_TIMEOUT, "write fails");
    xps_transfer t;
    t.cx = length;
    if (d.epson) {
        t.note = d.epson->receive(data, length).note;
    } else {
        t.note = "print data";
    }
    return t;
}

xps_transfer xps_read(printer_driver_model& model, uint16_t port, uint16_t max) {
    if (served_port(model, port) == nullptr) return refused(XPS_ERR_NOT_SERVED, "port not served");
    printer_port& p = model.ports[port];
    if (!p.device) return refused(XPS_TIMEOUT, "nothing attached");
    attached_device& d = *p.device;
    xps_transfer t;
    if (d.reads_empty) {
        t.note = "reads give nothing";
    } else if (d.epson) {
        t.bytes = d.epson->take_reply(max);
    }
    t.cx = static_cast<uint16_t>(t.bytes.size());
    // Fewer bytes than asked means the device went quiet before the buffer was full.
    t.ax = t.cx < max ? XPS_TIMEOUT : XPS_OK;
    return t;
}

bool xps_ioctl_query(const printer_driver_model& model, uint16_t port, uint16_t cx) {
    return port < XPS_PORT_COUNT && model.ports[port].ioctl && cx == XPS_IOCTL_QUERY_CX;
}

}  // namespace pcsim::devices
