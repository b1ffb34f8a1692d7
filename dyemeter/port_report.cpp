// The port report display: port label, report head, gauge lines and the two failure reports.
#include "dyemeter/port_report.h"

#include "dyemeter/device_id.h"
#include "dyemeter/text.h"
#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"

namespace {

constexpr int16_t RULE_LENGTH = 75;
constexpr int16_t BAR_OFFSET = 6;    // label, blank, three digits, "%" and a blank ahead of the bar
constexpr int16_t BAR_HALF_CELLS = 100;

constexpr const char* RIGHT_HALF_BLOCK = "\xDE";
constexpr const char* FULL_BLOCK = "\xDB";
constexpr const char* LEFT_HALF_BLOCK = "\xDD";

constexpr const char* SCALE = "0   10   20   30   40   50   60   70   80   90  100";
// Corner, nine times four lines and a tick, four lines and the closing corner: 51 cells.
constexpr const char* RULER =
    "\xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
    "\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2"
    "\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF";
// Leaves the cursor at the start of the new line over a blank cell in the start-up colours.
constexpr const char* ATTRIBUTE_RESET = "\ra\r \r";

}  // namespace

void write_rule(const char* rule_char) {
    write_text_times(rule_char, RULE_LENGTH);
    write_text("\n");
}

void write_status_field(const char* field) {
    const char* end = field_end(field);
    write_text_span(field, *end ? end + 1 : end);
    write_text("\n");
}

void write_port_label(int16_t port_index) {
    write_text("\n\n");
    write_text("LPT");
    stream_put_char(STDOUT_HANDLE, static_cast<char>('1' + port_index));
    write_text(":  ");
}

void write_gauge_header(int16_t port_index, const char* field, int16_t label_width) {
    write_port_label(port_index);
    write_printer_name();
    write_text("\n");
    write_rule(DOUBLE_RULE);
    set_text_colour(COLOUR_LIGHT_GREY, COLOUR_BLACK);
    write_status_field(field);
    write_rule(SINGLE_RULE);
    write_text("\n");
    write_colour_text_times(" ", static_cast<int16_t>(label_width + BAR_OFFSET));
    write_colour_text(SCALE);
    write_text("\n");
    write_colour_text_times(" ", static_cast<int16_t>(label_width + BAR_OFFSET));
    write_colour_text(RULER);
    write_text("\n");
}

void write_percent(int16_t percent) {
    // Hundreds, tens and units; a leading zero shows as a blank, and 100 keeps both its zeros.
    char shown[] = "  0";
    if (percent == 100) {
        shown[0] = '1';
        shown[1] = '0';
    } else {
        if (percent >= 10) shown[1] = static_cast<char>('0' + percent / 10);
        shown[2] = static_cast<char>('0' + percent % 10);
    }
    write_colour_text(shown);
}

void write_gauge(uint8_t colour, const char* label, int16_t percent) {
    set_text_colour(colour, COLOUR_BLACK);
    write_colour_text(label);
    write_colour_text(" ");
    if (percent < 0 || percent > 100) {
        write_colour_text("      Illegal %");
    } else {
        write_percent(percent);
        write_colour_text("% ");
        // The bar counts half cells from the right half of its first cell.
        int16_t n = 0;
        if (percent >= 1) {
            write_colour_text(RIGHT_HALF_BLOCK);
            n = static_cast<int16_t>(percent - 1);
        } else {
            write_colour_text(" ");
        }
        write_colour_text_times(FULL_BLOCK, static_cast<int16_t>(n / 2));
        if (n % 2) write_colour_text(LEFT_HALF_BLOCK);
        write_colour_text_times(" ", static_cast<int16_t>((BAR_HALF_CELLS - n) / 2));
    }
    write_text("\n");
    set_text_attribute(console.saved_attribute);
    write_colour_text(ATTRIBUTE_RESET);
}

void report_port_error(int16_t port_index, const char* message) {
    write_port_label(port_index);
    write_text("\n");
    write_rule(DOUBLE_RULE);
    write_text(message);
    write_text("\n");
}

void report_printer_error(int16_t port_index, const char* message) {
    write_port_label(port_index);
    write_printer_name();
    write_text("\n");
    write_rule(SINGLE_RULE);
    write_device_id_fields();
    write_rule(SINGLE_RULE);
    write_text(message);
    write_text("\n");
}
