// DYEMETER's run sequence, its port grammar and its fatal messages.
#include "dyemeter/run.h"

#include "dyemeter/banner.h"
#include "dyemeter/probe.h"
#include "dyemeter/xps.h"
#include "frame/dos.h"
#include "frame/output.h"
#include "frame/scan.h"
#include "frame/startup_checks.h"
#include "frame/stream.h"

namespace {

// Gives the number of characters to step over, 3 for "LPT" in either case and 0 otherwise, so the
// caller adds the result without testing it.
uint16_t lpt_prefix_at(far_text cursor) {
    // Compared one character at a time, so a text that ends early stops the test at its zero.
    const char* prefix = "LPT";
    for (uint16_t i = 0; prefix[i]; ++i) {
        char ch = cursor[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != prefix[i]) return 0;
    }
    return 3;
}

void write_error(const char* text) { stream_write_text(STDERR_HANDLE, text); }

void report_environment_error(far_text value) {
    write_error("\nError in the Environment variable:\n  DYEMETER=");
    write_far_text(value, write_error);
    write_error("\n\nReset the Environment variable (type 'SET DYEMETER=') and then\n"
                "  type 'DYEMETER ?' for Help.\n\n");
}

void show_syntax() {
    write_error("\nSYNTAX: DYEMETER [LPTx] [LPTx] ...\n"
                "          where [LPTx] is a Printer Port number between LPT1 and LPT9.\n"
                "\n"
                "        DYEMETER\n"
                "           with no LPT numbers after it will display\n"
                "           Ink Quantity information for all Epson- and HP-compatible Printers\n"
                "           that it can find.\n\n");
}

[[noreturn]] void refuse_missing_services() {
    write_error("\nExtended Printer Services are not installed.\n"
                "Install a program like QUILLDRV into memory and try again.\n");
    error_beep();
    end_run(EXIT_NO_SERVICES);
}

void echo_environment(far_text value) {
    write_text("\nEnvironment: DYEMETER=");
    write_far_text(value, write_text);
    write_text("\n");
}

// Probes with reporting off, so a port that fails stays silent and one message covers the case
// where none succeeded.
void scan_every_port() {
    int16_t found = 0;
    for (int16_t port_index = 0; port_index < PORT_COUNT; ++port_index)
        if (probe_port(port_index, 0)) ++found;
    if (!found) write_text("\nNo Epson- or HP-compatible printers were found.\n");
}

}  // namespace

// Callers validate a whole text first and probe in a second pass, so a bad item at its end stops
// the run before the ports ahead of it are probed.
int16_t scan_ports(far_text text, int16_t validate_only) {
    far_text cursor = text;
    int16_t count = 0;
    while (skip_blanks(&cursor)) {
        if (!skip_switch_prefix(&cursor)) return -1;
        uint16_t prefix = lpt_prefix_at(cursor);
        cursor = cursor + prefix;
        // The prefix is optional: "2" and "LPT2" name the same port, while "LPT" alone or "LPT0"
        // gives -1.
        if (*cursor < '1' || *cursor > '9') return -1;
        uint16_t number;
        if (!read_decimal_in_range(&cursor, 1, PORT_COUNT, &number)) return -1;
        // A colon is taken only behind a spelled-out prefix, as in "LPT1:"; behind a bare number
        // it stays at the cursor.
        if (prefix && *cursor == ':') ++cursor;
        // Numbers count from 1 and port indexes from 0, so LPT3 probes index 2. The probe's result
        // is dropped: the count covers ports named, repeats included, not printers decoded.
        if (!validate_only) probe_port(static_cast<int16_t>(number - 1), 1);
        ++count;
    }
    return count;
}

// Both texts are validated before the system checks, so a typing error is reported even where the
// printer services are absent.
void run_dyemeter() {
    detect_console();
    show_banner();
    copy_command_tail();
    int16_t env_ports = 0;
    // The value is scanned where it stands in the environment block, however long it is.
    far_text env_value;
    far_text tail = near_far_text(command_tail);
    bool env_set = dos_env_text("DYEMETER", &env_value) != 0;
    if (env_set) {
        env_ports = scan_ports(env_value, 1);
        if (env_ports < 0) {
            report_environment_error(env_value);
            end_run(EXIT_BAD_ENVIRONMENT);
        }
    }
    int16_t tail_ports = scan_ports(tail, 1);
    if (tail_ports < 0) {
        show_syntax();
        end_run(EXIT_BAD_COMMAND_LINE);
    }
    refuse_windows_nt();
    if (xps_present() < 0) refuse_missing_services();
    // A variable that is set but names no port falls through to the tail's ports or the full scan.
    // When it names some, they are probed first and the tail's ports follow.
    if (env_set && env_ports > 0) {
        echo_environment(env_value);
        scan_ports(env_value, 0);
        scan_ports(tail, 0);
        write_text("\n");
    } else if (tail_ports > 0) {
        scan_ports(tail, 0);
        write_text("\n");
    } else {
        scan_every_port();
        write_text("\n");
    }
    end_run(EXIT_OK);
}
