// The port report display: port label, report head with scale and ruler, gauge lines, failure reports.
#ifndef DYEMETER_PORT_REPORT_H
#define DYEMETER_PORT_REPORT_H

#include <stdint.h>

// PC text-mode colour numbers used for the inks, always on black.
constexpr uint8_t COLOUR_BLACK = 0;
constexpr uint8_t COLOUR_GREEN = 2;
constexpr uint8_t COLOUR_CYAN = 3;
constexpr uint8_t COLOUR_RED = 4;
constexpr uint8_t COLOUR_MAGENTA = 5;
constexpr uint8_t COLOUR_LIGHT_GREY = 7;
constexpr uint8_t COLOUR_LIGHT_BLUE = 9;
constexpr uint8_t COLOUR_LIGHT_CYAN = 11;
constexpr uint8_t COLOUR_LIGHT_MAGENTA = 13;
constexpr uint8_t COLOUR_YELLOW = 14;

// A level of 0 to 100 percent; anything else is shown as illegal.
constexpr int16_t PERCENT_MISSING = -1;

// One ink as a decoder shows it.
struct ink_style {
    uint8_t colour;
    const char* label;  // blank-padded to the width announced to write_gauge_header
};

// CP437 rule characters.
constexpr char DOUBLE_RULE[] = "\xCD";
constexpr char SINGLE_RULE[] = "\xC4";

// The rule character 75 times and a line end.
void write_rule(const char* rule_char);
// A status field from its name through its ";" (or the end of its text), then a line end.
void write_status_field(const char* field);
// Two line ends, "LPT", the port number and ":  ".
void write_port_label(int16_t port_index);
// `field` points at the status field's name; the field ends at the first ";" (or the text's end).
void write_gauge_header(int16_t port_index, const char* field, int16_t label_width);
void write_gauge(uint8_t colour, const char* label, int16_t percent);
void write_percent(int16_t percent);
// For a port that has no printer details to show.
void report_port_error(int16_t port_index, const char* message);
// For a port whose Device ID was read: name, fields, message.
void report_printer_error(int16_t port_index, const char* message);

#endif
