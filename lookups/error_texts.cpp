// The error texts of the USB host driver's codes and of transfer descriptor status bits, from LEXIDESK.DAT.
#include "lookups/error_texts.h"

#include "lookups/desk_file.h"
#include "lookups/labelled_code.h"

namespace {

const char* copied(const code_record& record, char* buffer) {
    return copy_desk_text(buffer, record.text, ERROR_TEXT_COLUMNS) ? buffer : TEXT_ERROR_DESK_DAMAGED;
}

// Both families through one search, for size: a driver's code is named by the record of its value,
// a status by the first record whose bit it has, and only when every bit it has is named.
const char* describe_code(uint16_t key, uint16_t code, const char* unknown_label, char* buffer) {
    desk_result result = read_desk_section(key, sizeof(code_record));
    if (result == desk_missing) return TEXT_ERROR_DESK_MISSING;
    if (result != desk_found) return TEXT_ERROR_DESK_DAMAGED;
    const code_record* records = reinterpret_cast<const code_record*>(desk_section.records);
    bool by_bit = key == DESK_KEY_TD_STATUS;
    if (by_bit && code == 0) return "No Error";
    uint16_t known = 0;
    for (uint16_t i = 0; i < desk_section.record_count; ++i) known = static_cast<uint16_t>(known | records[i].code);
    for (uint16_t i = 0; i < desk_section.record_count; ++i) {
        bool named = by_bit ? (code & ~known) == 0 && (code & records[i].code) != 0 : records[i].code == code;
        if (named) return copied(records[i], buffer);
    }
    return labelled_code(unknown_label, code, 4, buffer);
}

}  // namespace

const char* describe_driver_error(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]) {
    return describe_code(DESK_KEY_DRIVER_ERRORS, code, "Unknown Error ", buffer);
}

const char* describe_td_status(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]) {
    return describe_code(DESK_KEY_TD_STATUS, code, "Unknown Status ", buffer);
}
