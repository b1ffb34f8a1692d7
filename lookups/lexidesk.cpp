// LEXIDESK's run: which question the argument text asks, and the one text that answers it.
#include "lookups/lexidesk.h"

#include "frame/scan.h"
#include "lookups/class_table.h"
#include "lookups/error_texts.h"
#include "lookups/lookup_io.h"

namespace {

constexpr char QUESTION_KEYWORDS[] = "DeviceDescription\0D\0Int14ErrorCode\0I\0TDStatusCode\0T\0";
constexpr char ASK_DESCRIPTION = 'D';
constexpr char ASK_DRIVER_ERROR = 'I';
constexpr uint16_t CODE_LIMIT = 0xFF;

// Six decimal codes from 0 to 255, each behind blanks: device class, subclass, protocol, then
// the interface's.
constexpr uint16_t CLASS_CODE_COUNT = 6;
// The device's codes, then the interface's. Static, as the lookups' buffers: a local is reached
// through ESP, at an address-size prefix and a SIB byte for each access.
usb_class_codes class_codes[2];
static_assert(sizeof class_codes == CLASS_CODE_COUNT, "the six codes one after another");

int16_t read_class_codes(const char** cursor) {
    uint8_t* codes = reinterpret_cast<uint8_t*>(class_codes);
    for (uint16_t i = 0; i < CLASS_CODE_COUNT; ++i) {
        uint16_t value;
        // At the text's end no digit follows, which read_decimal_in_range refuses.
        skip_blanks(cursor);
        if (!read_decimal_in_range(cursor, 0, CODE_LIMIT, &value)) return 0;
        codes[i] = static_cast<uint8_t>(value);
    }
    return 1;
}

}  // namespace

void run_lexidesk() {
    begin_lookup();
    // Static, as the lookups' buffers: a local is reached through ESP, at an address-size prefix
    // and a SIB byte for each access.
    static const char* cursor;
    cursor = command_tail;
    skip_blanks(&cursor);
    char question = lookup_keyword(&cursor, QUESTION_KEYWORDS);
    // One buffer for either text, as wide as the wider; static, as the cursor.
    static char buffer[ERROR_TEXT_COLUMNS + 1];
    static_assert(ERROR_TEXT_COLUMNS >= DESCRIPTION_COLUMNS);
    if (question == ASK_DESCRIPTION) {
        if (read_class_codes(&cursor) && finish_argument(&cursor)) {
            write_columns(describe_device(class_codes[0], class_codes[1], buffer), DESCRIPTION_COLUMNS);
            return;
        }
    } else if (question != 0) {
        // Static, as the cursor.
        static uint16_t code;
        if (read_hex_number(&cursor, &code) && finish_argument(&cursor)) {
            write_columns(question == ASK_DRIVER_ERROR ? describe_driver_error(code, buffer)
                                                       : describe_td_status(code, buffer),
                          ERROR_TEXT_COLUMNS);
            return;
        }
    }
    write_columns(TEXT_LEXIDESK_USAGE, DESCRIPTION_COLUMNS);
}
