// The resident USB host driver on INT 14h: request block in, registers and the table copy out, one trace line per call.
#include "pcsim/drivers/usb_host.h"

#include <memory>
#include <string>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/usb_bus_config.h"
#include "pcsim/machine_file.h"

namespace pcsim {

namespace {

using namespace devices;

// Serves signed INT 14h calls from a USB bus model built out of the machine file. A function call
// copies a request block out of program memory, lets the model answer it, writes back the
// notification table if the answer asks for it, and then sets the registers and traces the call.
// Calls without the signature or with another AX go to the earlier handler, or leave a trace line
// if there was none.
struct usb_host_driver {
    usb_bus bus;
    interrupt_handler chained;
};

// Overwrites all four registers, so anything still needed from them must be read first.
void set_registers(pc& m, const usb_registers& r) {
    m.set_reg(reg16::ax, r.ax);
    m.set_reg(reg16::bx, r.bx);
    m.set_reg(reg16::cx, r.cx);
    m.set_reg(reg16::dx, r.dx);
}

// "fn=113 host=0 address=2 interface=0 setting=5": the function and the inputs it reads.
std::string describe_request(const usb_request_block& b) {
    // Limits the text to fields the function reads, so leftover values in the rest of the block do
    // not show up in the trace.
    const usb_function_inputs in = usb_inputs_of(b.function);
    std::string text = "fn=" + std::to_string(b.function);
    if (!usb_function_known(b.function)) text += " (unknown)";
    // A function that takes a buffer prints its host too, even if `host` is not set for it.
    if (in.host || in.buffer) text += " host=" + std::to_string(b.host);
    if (in.address) text += " address=" + std::to_string(b.address);
    if (in.interface_and_setting) {
        text += " interface=" + std::to_string(b.interface) + " setting=" + std::to_string(b.setting);
    }
    if (in.buffer) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, " buffer=%04X:%04X length=%u", b.buffer_segment, b.buffer_offset, b.buffer_length);
        text += buffer;
    }
    return text;
}

// INT 14/5000 - USB HOST DRIVER - INSTALLATION CHECK
void handle_14_5000(pc& m, const usb_host_driver& d) {
    const std::string in = m.register_summary();
    set_registers(m, usb_install_answer(d.bus, m.reg(reg16::dx)));
    m.trace("int 14 usb install " + in + " -> " + m.register_summary());
}

// INT 14/5001 - USB HOST DRIVER - FUNCTION CALL (DS:DX = request block)
void handle_14_5001(pc& m, const usb_host_driver& d) {
    const std::string in = m.register_summary();
    usb_request_block block{};
    // The bytes at DS:DX land directly in the struct, so its layout must match the block as
    // programs build it.
    m.read_memory(seg_off{m.reg(reg16::dx), m.reg(reg16::ds)}, &block, sizeof block);
    const usb_answer a = usb_call(d.bus, block);
    if (a.copy_length > 0) {
        const auto table = usb_notify_table_bytes(d.bus);
        // The target address comes from the request block, not from registers, and copy_length
        // rather than the table's size sets how much is written.
        m.write_program_buffer(seg_off{block.buffer_offset, block.buffer_segment}, table.data(), a.copy_length,
                               "INT 14h function 229 (the notification table copy)");
    }
    set_registers(m, a.regs);
    m.trace("int 14 usb " + describe_request(block) + " " + in + " -> " + m.register_summary());
}

// Both driver calls need this, since other INT 14h users share the interrupt.
bool signatures(const pc& m) {
    return m.reg(reg16::bx) == USB_SIGNATURE_BX && m.reg(reg16::cx) == USB_SIGNATURE_CX;
}

section_installer make_usb_host(const nlohmann::json& section, const section_context& where) {
    // Without a section the interrupt keeps its present handler.
    if (section.is_null()) return [](pc&) {};
    try {
        usb_bus bus = read_usb_bus(section);
        return [bus](pc& m) { install_usb_host(m, bus); };
    } catch (const config_error& e) {
        where.fail(e.field, e.problem, e.allowed);
    }
}

const machine_section_registration registration{"usb_host", &make_usb_host};

}  // namespace

void install_usb_host(pc& machine, usb_bus bus) {
    // The earlier handler is taken before the hook replaces it. It may be empty, which is why the
    // hook tests `chained` before calling it.
    auto driver = std::make_shared<usb_host_driver>(usb_host_driver{std::move(bus), machine.interrupt_handler_for(USB_DRIVER_INT)});
    machine.set_interrupt_handler(USB_DRIVER_INT, [driver](pc& m) {
        const uint16_t ax = m.reg(reg16::ax);
        if (ax == USB_INSTALL_CHECK && signatures(m)) {
            handle_14_5000(m, *driver);
        } else if (ax == USB_FUNCTION_CALL && signatures(m)) {
            handle_14_5001(m, *driver);
        } else if (driver->chained) {
            driver->chained(m);
        } else {
            m.trace("int 14 usb passed on, nothing behind " + m.register_summary());
        }
    });
}

}  // namespace pcsim
