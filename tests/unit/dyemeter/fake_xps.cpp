// The scripted printer driver: answers INT 17h from fake_xps as a driver would, register by register.
#include "tests/unit/dyemeter/fake_xps.h"

#include <cstring>
#include <stdexcept>

#include "frame/dos.h"
#include "tests/unit/fakes/fake_platform.h"

// Each call is first recorded with its registers. A queued answer, if there is one, then replies
// to it; otherwise AX picks a helper that works on the port numbered by DX. The helpers change the
// caller's registers in place and move data through the host buffer behind DS:BX. They share one
// global state, which a test scripts before the call and reads afterwards.
fake_xps_state fake_xps;

void fake_xps_reset() {
    fake_xps = fake_xps_state();
    fake.openable.insert("LPT9");
    fake.opened_info["LPT9"] = DEVICE_INFO_CHARACTER;
}

namespace {
void log_call(const std::string& what, uint16_t port_index, int length = -1) {
    std::string line = what + " " + std::to_string(port_index);
    if (length >= 0) line += " " + std::to_string(length);
    fake_xps.calls.push_back(line);
}

// The host bytes behind the DS:BX that the caller handed over.
char* buffer_at(const xps_registers& r) {
    // The lookup goes by offset alone, so the segment is checked separately. An unknown pointer
    // throws before any byte is copied.
    auto it = fake.far_pointers.find(r.bx);
    if (r.ds != FAKE_DATA_SEGMENT || it == fake.far_pointers.end())
        throw std::runtime_error("INT 17h with a buffer that no far pointer names");
    return static_cast<char*>(const_cast<void*>(it->second));
}

void install_check(xps_registers& r) {
    if (r.dx == XPS_ALL_PORTS) {
        // Success swaps BX and CX; the braces are evaluated in full before the assignment, so both
        // old values are still there. An absent driver leaves the registers as they came.
        if (fake_xps.present) r = {XPS_DONE, r.cx, r.bx, r.dx, r.ds};
        return;
    }
    log_call("test", r.dx);
    // A served port gives AX = 0 and anything in BX but the signature it was sent.
    if (fake_xps.ports.at(r.dx).served) r = {XPS_DONE, 0, 0, r.dx, r.ds};
}

void device_id(xps_registers& r, fake_xps_port& port) {
    log_call("id", r.dx, r.cx);
    if (!port.device_id_answers) {
        r.ax = 1;
        return;
    }
    // The length is that of the text alone, high byte first: the 12 characters of "CLS:PRINTER;"
    // go out as 0, 12 and the text, 14 bytes in all. A smaller CX cuts the tail but leaves the
    // length bytes' value alone.
    std::string delivered = std::string(1, static_cast<char>(port.device_id.size() >> 8)) +
                            static_cast<char>(port.device_id.size() & 0xFF) + port.device_id;
    if (delivered.size() > r.cx) delivered.resize(r.cx);
    std::memcpy(buffer_at(r), delivered.data(), delivered.size());
    r.ax = XPS_DONE;
    r.cx = port.device_id_count ? port.device_id_count : static_cast<uint16_t>(delivered.size());
}

void read(xps_registers& r, fake_xps_port& port) {
    log_call("read", r.dx, r.cx);
    ++port.reads;
    std::string reply;
    if (!port.replies.empty()) {
        reply = port.replies.front();
        port.replies.pop_front();
    }
    // Whatever exceeds CX is lost, because the reply has already left the queue.
    if (reply.size() > r.cx) reply.resize(r.cx);
    std::memcpy(buffer_at(r), reply.data(), reply.size());
    r.ax = reply.empty() ? XPS_DONE_SHORT : XPS_DONE;
    r.cx = static_cast<uint16_t>(reply.size());
}

void write(xps_registers& r, fake_xps_port& port) {
    log_call("write", r.dx, r.cx);
    // Recorded before the failure check, so writes also holds the bytes of failed writes.
    port.writes.emplace_back(buffer_at(r), r.cx);
    if (port.failing_writes > 0) {
        --port.failing_writes;
        r = {XPS_DONE_SHORT, r.bx, 0, r.dx, r.ds};
        return;
    }
    r.ax = XPS_DONE;
}
}  // namespace

void xps_interrupt(xps_registers& r) {
    fake_xps.interrupts.push_back(r);
    if (!fake_xps.answers.empty()) {
        const xps_registers& answer = fake_xps.answers.front();
        // A scripted answer bypasses log_call and so leaves no line in calls. DS stays the
        // caller's.
        r = {answer.ax, answer.bx, answer.cx, answer.dx, r.ds};
        fake_xps.answers.pop_front();
        return;
    }
    if (r.ax == XPS_INSTALL_CHECK) return install_check(r);
    if (r.ax >> 8 == PRINTER_GET_STATUS) {
        log_call("status", r.dx);
        r.ax = static_cast<uint16_t>(fake_xps.ports.at(r.dx).status << 8 | (r.ax & 0xFF));
        return;
    }
    fake_xps_port& port = fake_xps.ports.at(r.dx);
    if (r.ax == XPS_GET_DEVICE_ID) return device_id(r, port);
    if (r.ax == XPS_READ) return read(r, port);
    if (r.ax == XPS_WRITE) return write(r, port);
    throw std::runtime_error("INT 17h with a function the driver does not know");
}
