// The machine file's printer kind "host": a port bridged to a USB printer device or a printer socket on the host.
#include <memory>
#include <string>

#include "pcsim/devices/printer_config.h"
#include "pcsim/host/printer_bridge.h"

namespace pcsim::host {

namespace {

constexpr uint32_t TIMEOUT_MAX_MS = 600000;

std::optional<std::string> path_field(devices::field_reader& r, const char* name) {
    const nlohmann::json* value = r.value(name);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string() || value->get_ref<const std::string&>().empty()) r.fail(name, "not a path: " + value->dump(), "a host path");
    return value->get<std::string>();
}

int timeout_field(devices::field_reader& r, const char* name, int fallback) {
    return static_cast<int>(r.number(name, 1, TIMEOUT_MAX_MS, static_cast<uint32_t>(fallback)));
}

// The device (or socket) is opened while the machine file is read, so a printer that is not there
// stops pcsim before the program starts, naming the field.
devices::printer_builder read_host_printer(devices::field_reader& r) {
    const char* const allowed = "\"device\": \"/dev/usb/lp0\", or \"socket\": PATH with \"device_id_file\": PATH";
    const auto device = path_field(r, "device");
    const auto socket = path_field(r, "socket");
    const auto id_file = path_field(r, "device_id_file");
    printer_timeouts t;
    t.write_ms = timeout_field(r, "write_timeout_ms", t.write_ms);
    t.answer_ms = timeout_field(r, "answer_timeout_ms", t.answer_ms);
    t.quiet_ms = timeout_field(r, "quiet_ms", t.quiet_ms);
    if (device.has_value() == socket.has_value()) r.fail(device ? "socket" : "device", device ? "given with device" : "missing", allowed);
    if (device && id_file) r.fail("device_id_file", "given with device (the device answers its own Device ID)", allowed);
    if (socket && !id_file) r.fail("device_id_file", "missing", allowed);
    std::string device_id;
    if (id_file) {
        try {
            device_id = read_device_id_file(*id_file);
        } catch (const host_error& e) {
            r.fail("device_id_file", e.what(), "a regular file with the Device ID text, at most " + std::to_string(DEVICE_ID_TEXT_MAX) + " bytes");
        }
    }
    std::shared_ptr<host_printer> printer;
    try {
        printer = std::make_shared<host_printer>(device ? host_printer::open_device(*device, t)
                                                        : host_printer::connect_socket(*socket, std::move(device_id), t));
    } catch (const host_error& e) {
        r.fail(device ? "device" : "socket", e.what(), "a printer that is there");
    }
    return [printer](uint8_t status) { return std::make_unique<printer_bridge>(printer, status); };
}

const devices::printer_kind_registration registration{"host", &read_host_printer};

}  // namespace

}  // namespace pcsim::host
