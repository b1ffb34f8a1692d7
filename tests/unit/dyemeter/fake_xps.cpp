// The scripted extended printer services.
#include "tests/unit/dyemeter/fake_xps.h"

#include <cstring>

#include "dyemeter/xps.h"

// Plays the printer services from one global record that tests fill in beforehand and inspect
// afterwards. The functions that take a port first log the call, then answer from that port's
// entry. Ports are reached with at(), so an index beyond the array throws instead of touching
// other memory.
fake_xps_state fake_xps;

// Assigns in place, so references to a port stay valid but see default values again.
void fake_xps_reset() { fake_xps = fake_xps_state(); }

namespace {
void log_call(const std::string& what, int16_t port_index, int length = -1) {
    std::string line = what + " " + std::to_string(port_index);
    if (length >= 0) line += " " + std::to_string(length);
    fake_xps.calls.push_back(line);
}
}  // namespace

int16_t xps_present() { return fake_xps.present ? 0 : -1; }

int16_t xps_test_port(int16_t port_index) {
    log_call("test", port_index);
    return fake_xps.ports.at(port_index).served ? 1 : 0;
}

int16_t xps_printer_attached(int16_t port_index) {
    log_call("status", port_index);
    return fake_xps.ports.at(port_index).status == 0x90 ? 1 : 0;
}

int16_t xps_get_device_id(int16_t port_index, char* buffer, uint16_t length) {
    log_call("id", port_index, length);
    auto& port = fake_xps.ports.at(port_index);
    if (!port.device_id_answers) return 0;
    // The length goes ahead high byte first and counts the text alone: 300 characters give 0x01
    // 0x2C.
    std::string delivered = std::string(1, static_cast<char>(port.device_id.size() >> 8)) +
                            static_cast<char>(port.device_id.size() & 0xFF) + port.device_id;
    if (delivered.size() > length) delivered.resize(length);
    memcpy(buffer, delivered.data(), delivered.size());
    uint16_t count = port.device_id_count ? port.device_id_count : static_cast<uint16_t>(delivered.size());
    // More than 10 bytes count as an answer, so an 8-character text (10 bytes) fails and a
    // 9-character one succeeds. A scripted device_id_count replaces the real count here without
    // changing the bytes delivered.
    return count > 10 ? 1 : 0;
}

uint16_t xps_read(int16_t port_index, char* buffer, uint16_t length) {
    log_call("read", port_index, length);
    auto& port = fake_xps.ports.at(port_index);
    ++port.reads;
    if (port.replies.empty()) return 0;
    std::string reply = port.replies.front();
    // The reply is used up even when it is cut to length; the rest is not kept for the next read.
    port.replies.pop_front();
    if (reply.size() > length) reply.resize(length);
    memcpy(buffer, reply.data(), reply.size());
    return static_cast<uint16_t>(reply.size());
}

int16_t xps_write(int16_t port_index, const uint8_t* data, uint16_t length) {
    log_call("write", port_index, length);
    auto& port = fake_xps.ports.at(port_index);
    // Recorded before the failure check, so failed writes show up as well.
    port.writes.emplace_back(reinterpret_cast<const char*>(data), length);
    if (port.failing_writes > 0) {
        --port.failing_writes;
        return 0;
    }
    return 1;
}
