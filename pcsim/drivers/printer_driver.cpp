// The resident printer driver: INT 17h extended functions, port status, and the LPTn devices' IOCTL query.
#include "pcsim/drivers/printer_driver.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/printer_config.h"
#include "pcsim/machine_file.h"

namespace pcsim {

namespace {

using namespace devices;

// Answers extended printer calls on INT 17h from a model read out of the machine file, and hands
// the calls it does not take to the handler that was there before. A section becomes an installer;
// running it hooks the interrupt and adds LPTn devices. The hook and the devices' IOCTL callbacks
// share one state object, so both work on the same model. Handlers take the register summary
// before they write an answer, because the trace line shows the registers on both sides of the
// call.
constexpr uint8_t BIOS_LPT_PORTS = 3;   // LPT1-LPT3 exist in DOS before the driver loads

struct printer_driver_state {
    printer_driver_model model;
    interrupt_handler chained;
};

// Ports count from 0 while DOS names count from 1, so port 0 gives "LPT1". A number at or past
// XPS_PORT_COUNT is printed raw, as in "port=65535", which still fits the 16 bytes.
std::string port_name(uint16_t port) {
    char name[16];
    std::snprintf(name, sizeof name, port < XPS_PORT_COUNT ? "LPT%u" : "port=%u", port < XPS_PORT_COUNT ? port + 1u : port);
    return name;
}

// The first byte goes in without a leading space, so 1B 40 becomes "1B 40". Four characters hold
// the longest piece: space, two digits and the terminator.
std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    char b[4];
    for (const uint8_t v : bytes) {
        std::snprintf(b, sizeof b, text.empty() ? "%02X" : " %02X", v);
        text += b;
    }
    return text;
}

// Call this after the answer is in the registers: the part behind the arrow is read here, while
// `in` must have been taken earlier.
void trace_call(pc& m, const std::string& what, const std::string& in) {
    m.trace("int 17 xps " + what + " " + in + " -> " + m.register_summary());
}

void trace_data(pc& m, const std::string& what, const std::vector<uint8_t>& bytes, const std::string& note) {
    std::string line = "int 17 xps ";
    line.append(what).append(" data (").append(std::to_string(bytes.size())).append(")");
    if (!bytes.empty()) line.append(" ").append(hex_bytes(bytes));
    if (!note.empty()) line.append(" [").append(note).append("]");
    m.trace(line);
}

// seg_off takes the offset first, then the segment.
seg_off buffer_of(const pc& m) { return seg_off{m.reg(reg16::bx), m.reg(reg16::ds)}; }

// INT 17/1B00 - EXTENDED PRINTER SERVICES - INSTALLATION CHECK (DX=FFFFh)
void handle_17_1b00_install(pc& m, printer_driver_state& d) {
    const auto answer = xps_install_answer(d.model);
    // With no answer from the model the call goes on with its registers untouched, so the next
    // handler sees what the program passed.
    if (!answer) {
        d.chained(m);
        return;
    }
    const std::string in = m.register_summary();
    m.set_reg(reg16::ax, answer->ax);
    m.set_reg(reg16::bx, answer->bx);
    m.set_reg(reg16::cx, answer->cx);
    m.set_reg(reg16::dx, answer->dx);
    trace_call(m, "install", in);
}

// INT 17/1B00 - EXTENDED PRINTER SERVICES - TEST PORT (DX=port)
void handle_17_1b00_test(pc& m, printer_driver_state& d) {
    const std::string in = m.register_summary();
    const uint16_t port = m.reg(reg16::dx);
    // The answer replaces BX and CX, which held the signature; DX keeps the port number.
    const xps_registers r = xps_port_test(d.model, port);
    m.set_reg(reg16::ax, r.ax);
    m.set_reg(reg16::bx, r.bx);
    m.set_reg(reg16::cx, r.cx);
    trace_call(m, "test " + port_name(port), in);
}

// INT 17/02 - PRINTER - GET STATUS
void handle_17_02(pc& m, printer_driver_state& d) {
    const uint16_t port = m.reg(reg16::dx);
    const auto status = xps_status(d.model, port);
    if (!status) {
        d.chained(m);
        return;
    }
    const std::string in = m.register_summary();
    // Changes AH alone, so AL returns as the caller left it.
    m.set_ah(*status);
    trace_call(m, "status " + port_name(port), in);
}

// Every transfer answers in AX and CX and leaves a call line and a data line in the trace.
void answer_transfer(pc& m, const std::string& in, const std::string& what, const xps_transfer& t,
                     const std::vector<uint8_t>& bytes) {
    m.set_reg(reg16::ax, t.ax);
    m.set_reg(reg16::cx, t.cx);
    trace_call(m, what, in);
    trace_data(m, what, bytes, t.note);
}

// INT 17/1B20 - EXTENDED PRINTER SERVICES - GET DEVICE ID (DS:BX buffer, CX length)
void handle_17_1b20(pc& m, printer_driver_state& d) {
    const std::string in = m.register_summary();
    const uint16_t port = m.reg(reg16::dx);
    const xps_transfer t = xps_device_id(d.model, port, m.reg(reg16::cx));
    // The number of bytes written is what the model returned, not the CX the caller asked with;
    // the caller learns the outcome from AX and CX.
    m.write_program_buffer(buffer_of(m), t.bytes.data(), t.bytes.size(), "INT 17h AX=1B20h get Device ID");
    answer_transfer(m, in, "device-id " + port_name(port), t, t.bytes);
}

// INT 17/1B21 - EXTENDED PRINTER SERVICES - WRITE (DS:BX buffer, CX length)
void handle_17_1b21(pc& m, printer_driver_state& d) {
    const std::string in = m.register_summary();
    const uint16_t port = m.reg(reg16::dx);
    // CX sizes the vector, so it holds at most 65535 bytes and the cast back to 16 bits below
    // loses nothing.
    std::vector<uint8_t> data(m.reg(reg16::cx));
    m.read_memory(buffer_of(m), data.data(), data.size());
    const xps_transfer t = xps_write(d.model, port, data.data(), static_cast<uint16_t>(data.size()));
    // Traces the whole buffer the program offered, whatever count the model puts in CX.
    answer_transfer(m, in, "write " + port_name(port), t, data);
}

// INT 17/1B22 - EXTENDED PRINTER SERVICES - READ (DS:BX buffer, CX length)
void handle_17_1b22(pc& m, printer_driver_state& d) {
    const std::string in = m.register_summary();
    const uint16_t port = m.reg(reg16::dx);
    const xps_transfer t = xps_read(d.model, port, m.reg(reg16::cx));
    m.write_program_buffer(buffer_of(m), t.bytes.data(), t.bytes.size(), "INT 17h AX=1B22h read");
    answer_transfer(m, in, "read " + port_name(port), t, t.bytes);
}

// The port test and installation check share one AX value and need the signature in BX and CX; DX
// tells them apart. The transfers cannot carry a signature, since BX and CX hold their buffer
// offset and length. Status is matched on AH, so AL may be anything.
void dispatch_17(pc& m, printer_driver_state& d) {
    const uint16_t ax = m.reg(reg16::ax);
    const bool signed_call = m.reg(reg16::bx) == XPS_SIGNATURE_BX && m.reg(reg16::cx) == XPS_SIGNATURE_CX;
    if (ax == XPS_FUNCTION_TEST && signed_call) {
        if (m.reg(reg16::dx) == XPS_ALL_PORTS) {
            handle_17_1b00_install(m, d);
        } else {
            handle_17_1b00_test(m, d);
        }
    } else if (ax == XPS_FUNCTION_DEVICE_ID) {
        handle_17_1b20(m, d);
    } else if (ax == XPS_FUNCTION_WRITE) {
        handle_17_1b21(m, d);
    } else if (ax == XPS_FUNCTION_READ) {
        handle_17_1b22(m, d);
    } else if (m.ah() == XPS_STATUS_FUNCTION) {
        handle_17_02(m, d);
    } else {
        d.chained(m);
    }
}

// The LPTn device of a port the machine file names, or nothing when DOS keeps its own.
void add_lpt_device(pc& m, const std::shared_ptr<printer_driver_state>& d, uint8_t port) {
    const printer_port& p = d->model.ports[port];
    if (!p.listed || p.open == lpt_open::none) return;
    // A plain character device without IOCTL adds nothing to the LPT1-LPT3 that DOS has, so those
    // stay as they are. Port 3, LPT4, has no such device and is added even then.
    if (p.open == lpt_open::character && !p.ioctl && port < BIOS_LPT_PORTS) return;
    const std::string name = "LPT" + std::to_string(port + 1);
    char_device device;
    // Starts from a copy of the present device, so whatever is not overwritten below carries over.
    if (const char_device* existing = m.find_char_device(name)) device = *existing;
    device.name = name;
    device.device_info = p.open == lpt_open::character ? LPT_DEVICE_INFO : NOT_A_DEVICE_INFO;
    // The callback holds a share of the driver state, which keeps the model alive as long as the
    // device can be queried.
    device.ioctl_query = [d, port, name](pc& machine, uint16_t cx) {
        const bool supported = xps_ioctl_query(d->model, port, cx);
        char line[80];
        std::snprintf(line, sizeof line, "int 21 4410 xps %s CX=%04X -> %s", name.c_str(), cx,
                      supported ? "supported" : "not supported");
        machine.trace(line);
        return supported;
    };
    m.add_char_device(std::move(device));
}

section_installer make_printer_driver(const nlohmann::json& section, const section_context& where) {
    // A null section gives an installer that does nothing, leaving INT 17h and the devices alone.
    if (section.is_null()) return [](pc&) {};
    try {
        // The section is read now rather than at installation, so a bad field is reported through
        // `where` before any machine is touched. The installer keeps its own copy of the model and
        // passes on a fresh one each run.
        printer_driver_model model = read_printer_driver(section);
        return [model](pc& m) { install_printer_driver(m, model); };
    } catch (const config_error& e) {
        where.fail(e.field, e.problem, e.allowed);
    }
}

const machine_section_registration registration{"printer_driver", &make_printer_driver};

}  // namespace

void install_printer_driver(pc& machine, printer_driver_model model) {
    // Must be fetched before the new handler is set, or the driver would chain to itself.
    interrupt_handler before = machine.interrupt_handler_for(PRINTER_INT);
    if (!before) {
        // Stands in for a missing handler, so the code above can call `chained` without testing
        // it.
        before = [](pc& m) { m.trace("int 17 xps passed on, nothing behind " + m.register_summary()); };
    }
    auto driver = std::make_shared<printer_driver_state>(printer_driver_state{std::move(model), std::move(before)});
    machine.set_interrupt_handler(PRINTER_INT, [driver](pc& m) { dispatch_17(m, *driver); });
    for (uint8_t port = 0; port < XPS_PORT_COUNT; ++port) add_lpt_device(machine, driver, port);
}

}  // namespace pcsim
