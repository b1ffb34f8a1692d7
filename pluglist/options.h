// PLUGLIST's option grammar: the run flags, the keyword table, the scanner and its error reports.
#ifndef PLUGLIST_OPTIONS_H
#define PLUGLIST_OPTIONS_H

#include <stdint.h>

#include "frame/far_text.h"

constexpr uint16_t KEYWORD_COUNT = 53;

// Entries of keyword, NUL, option letter, NUL, one after another; an empty keyword ends it.
// Built at start-up (keyword_table.cpp).
extern char keyword_table[];

struct run_flags {
    uint16_t help;        // "?"
    uint16_t aliases;     // "A"
    uint16_t errorlevels; // "V"
};
extern run_flags flags;

// Where the scanner rejected an item, inside the text it scanned.
extern far_text error_position;

// The number of counted items (host indexes and "N"), or -1 at a bad item (see error_position).
// The execution pass (validate_only 0) also runs the reports in the order of the items.
int16_t scan_options(far_text text, int16_t validate_only);

// The reports on standard error for a bad item; `value` is the environment value.
void report_environment_error(far_text value);
void report_command_line_error(far_text tail);

#endif
