// The option scanner: host indexes, letters and keywords, and a call-back address at the end.
#include "pluglist/options.h"

#include "frame/ascii.h"
#include "frame/output.h"
#include "frame/scan.h"
#include "frame/startup_checks.h"
#include "pluglist/host_report.h"
#include "pluglist/notification_table.h"

// Walks an option text item by item, either only checking, counting and setting flags, or also
// running each report as its item is met. A rejected item leaves its place in error_position and
// gives -1. Flags are only set here, so those from several texts add up.
run_flags flags;
far_text error_position;

namespace {
int16_t reject(far_text at) {
    error_position = at;
    return -1;
}
}  // namespace

int16_t scan_options(far_text text, int16_t validate_only) {
    far_text cursor = text;
    int16_t count = 0;
    while (skip_blanks(&cursor)) {
        // Only a calling program may hand over an address; it ends the text.
        uint16_t segment, offset;
        // Stored in both passes, so the address is already known before the execution pass writes
        // its reports.
        if (!started_from_shell && read_callback_address(&cursor, &segment, &offset)) {
            callback_address = {offset, segment};
            return count;
        }
        if (!skip_switch_prefix(&cursor)) return reject(cursor);
        char letter = lookup_keyword(&cursor, keyword_table);
        // Without a keyword, one character is the option; cursor then stands behind it, hence
        // cursor - 1 below.
        if (letter == 0) letter = upper_ascii(*cursor++);
        if (letter >= '0' && letter <= '9') {
            // Reread from the first digit: "12" is host 12, and "16" is rejected at its 1.
            far_text number = cursor - 1;
            uint16_t host_index;
            if (!read_decimal_in_range(&number, 0, HOST_INDEX_COUNT - 1, &host_index))
                return reject(cursor - 1);
            cursor = number;
            if (!validate_only) show_host(static_cast<uint8_t>(host_index), 1);
            ++count;
        } else if (letter == '?') {
            flags.help = 1;
        } else if (letter == 'A') {
            flags.aliases = 1;
        } else if (letter == 'V') {
            flags.errorlevels = 1;
        } else if (letter == 'N') {
            if (!validate_only) show_notification_table();
            ++count;
        } else {
            return reject(cursor - 1);
        }
    }
    return count;
}
