// The port probe: services, printer, Device ID, class and command set, then the decoder.
#include "dyemeter/probe.h"

#include "dyemeter/decoders.h"
#include "dyemeter/device_id.h"
#include "dyemeter/port_report.h"
#include "dyemeter/xps.h"
#include "frame/output.h"

namespace {

using failure_report = void (*)(int16_t port_index, const char* message);

int port_fails(int16_t port_index, int16_t report_failure, failure_report report, const char* message) {
    if (report_failure) report(port_index, message);
    return 0;
}

}  // namespace

int probe_port(int16_t port_index, int16_t report_failure) {
    fill_zero(device_id_buffer, DEVICE_ID_SIZE);
    if (!xps_test_port(port_index))
        return port_fails(port_index, report_failure, report_port_error,
                          "Extended Int 17 Functions are not installed on this Port.");
    if (!xps_printer_attached(port_index))
        return port_fails(port_index, report_failure, report_port_error,
                          "No Printer is currently attached to this Port.");
    if (!xps_get_device_id(port_index, device_id_buffer, DEVICE_ID_MAX_READ))
        return port_fails(port_index, report_failure, report_port_error,
                          "This Device did not respond to the Device ID Request.");
    delimit_device_id();
    if (!is_printer_class())
        return port_fails(port_index, report_failure, report_printer_error,
                          "This Device does not appear to be a compatible Printer.");
    switch (classify_command_set()) {
    case kind_epson:
        return query_epson_inks(port_index) ? 1 : 0;
    case kind_hp_vstatus:
        return decode_hp_vstatus(port_index) ? 1 : 0;
    case kind_hp_s_field:
        return decode_hp_status_field(port_index) ? 1 : 0;
    case kind_none:
        break;
    }
    return port_fails(port_index, report_failure, report_printer_error, "This Printer is not compatible with DYEMETER.");
}
