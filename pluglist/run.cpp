// The run sequence: start-up, both option texts validated, a screen or the reports, the code.
#include "pluglist/run.h"

#include "frame/dos.h"
#include "frame/far_text.h"
#include "frame/output.h"
#include "frame/scan.h"
#include "frame/startup_checks.h"
#include "pluglist/banner.h"
#include "pluglist/host_report.h"
#include "pluglist/options.h"
#include "pluglist/screens.h"
#include "pluglist/usb_driver.h"

namespace {
// Drives the whole run and picks its return code. Both option texts are validated before either is
// executed, so a bad item in one stops the run before reports of the other appear. Validation also
// fills the flags, and a screen asked for by a flag replaces all reports. Otherwise the counted
// items decide between executing the texts and listing every host.
constexpr uint8_t CODE_OK = 0;
constexpr uint8_t CODE_BAD_ENVIRONMENT = 1;
constexpr uint8_t CODE_BAD_COMMAND_LINE = 2;

// Every host index that exists, or the note that none does.
void show_all_hosts() {
    uint16_t found = 0;
    for (uint8_t host_index = 0; host_index < HOST_INDEX_COUNT; ++host_index)
        if (show_host(host_index, 0)) ++found;
    if (found == 0) write_text("\nNo compatible USB Host Drivers were found.\n");
}
}  // namespace

uint8_t run_pluglist() {
    stamp_own_name(program_name);
    detect_console();
    check_parent_shell();
    copy_command_tail();
    show_banner();

    // The value is scanned where it stands in the environment block, however long it is.
    far_text environment_value;
    far_text tail = near_far_text(command_tail);
    int16_t environment_set = dos_env_text(program_name, &environment_value);
    int16_t environment_items = 0;
    if (environment_set) {
        environment_items = scan_options(environment_value, 1);
        if (environment_items < 0) {
            error_beep();
            report_environment_error(environment_value);
            return CODE_BAD_ENVIRONMENT;
        }
    }
    int16_t command_line_items = scan_options(tail, 1);
    if (command_line_items < 0) {
        error_beep();
        report_command_line_error(tail);
        return CODE_BAD_COMMAND_LINE;
    }

    if (flags.help) {
        show_help();
        return CODE_OK;
    }
    if (flags.aliases) {
        show_aliases();
        return CODE_OK;
    }
    if (flags.errorlevels) {
        show_errorlevels();
        return CODE_OK;
    }

    usb_driver_present();

    if (environment_items > 0) {
        write_line_end();
        write_text("Environment: PLUGLIST=");
        write_far_text(environment_value, write_text);
        write_line_end();
        scan_options(environment_value, 0);
        scan_options(tail, 0);
        write_line_end();
    } else if (command_line_items > 0) {
        scan_options(tail, 0);
    } else {
        show_all_hosts();
    }
    return CODE_OK;
}
