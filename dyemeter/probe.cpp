// The port probe: services, printer, Device ID, class and command set, then the decoder.
#include "dyemeter/probe.h"

#include "dyemeter/decoders.h"
#include "dyemeter/device_id.h"
#include "dyemeter/port_report.h"
#include "dyemeter/xps.h"
#include "frame/output.h"

namespace {

// The values index FAILURE_MESSAGES, so both lists must keep the same order. port_fails relies on
// it too: values up to failure_no_device_id get the report without printer details.
enum probe_failure : uint16_t {
    failure_no_services,
    failure_no_printer,
    failure_no_device_id,
    failure_not_a_printer,
    failure_not_compatible,
};

constexpr const char* FAILURE_MESSAGES[] = {
    "Extended Int 17 Functions are not installed on this Port.",
    "No Printer is currently attached to this Port.",
    "This Device did not respond to the Device ID Request.",
    "This Device does not appear to be a compatible Printer.",
    "This Printer is not compatible with DYEMETER.",
};

// The first three failures come before any Device ID is at hand, so their report has none.
int16_t port_fails(int16_t port_index, int16_t report_failure, probe_failure failure) {
    if (report_failure) {
        if (failure <= failure_no_device_id)
            report_port_error(port_index, FAILURE_MESSAGES[failure]);
        else
            report_printer_error(port_index, FAILURE_MESSAGES[failure]);
    }
    return 0;
}

}  // namespace

// The first test that fails ends the probe; class and command set can be read only once the Device
// ID is in the buffer. A decoder's 0 is passed on without port_fails, because the decoders write
// their own failure reports.
int16_t probe_port(int16_t port_index, int16_t report_failure) {
    // Successive probes share this buffer; clearing it keeps a shorter answer from being followed
    // by text of the port probed before.
    fill_zero(device_id_buffer, DEVICE_ID_SIZE);
    if (!xps_test_port(port_index)) return port_fails(port_index, report_failure, failure_no_services);
    if (!xps_printer_attached(port_index)) return port_fails(port_index, report_failure, failure_no_printer);
    if (!xps_get_device_id(port_index, device_id_buffer, DEVICE_ID_MAX_READ))
        return port_fails(port_index, report_failure, failure_no_device_id);
    // Must come before the lookups: their keys start with ";", so a leading "CLASS:PRINTER"
    // matches ";CLASS:" only once byte 1 holds ";".
    delimit_device_id();
    if (!is_printer_class()) return port_fails(port_index, report_failure, failure_not_a_printer);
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
    return port_fails(port_index, report_failure, failure_not_compatible);
}
