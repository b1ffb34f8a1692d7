// The error texts of the USB host driver's codes and of transfer descriptor status bits, from LEXIDESK.DAT.
#include "lookups/error_texts.h"

#include "lookups/desk_file.h"
#include "lookups/labelled_code.h"

namespace {

// The records of the section of `key`, or 0 records and the fixed text in `*failure`.
const code_record* read_codes(uint16_t key, uint16_t* count, const char** failure) {
    uint16_t length;
    desk_result result = read_desk_section(key, &length);
    *failure = result == desk_missing ? TEXT_ERROR_DESK_MISSING : TEXT_ERROR_DESK_DAMAGED;
    if (result != desk_found || !desk_records(length, sizeof(code_record), count)) return nullptr;
    return reinterpret_cast<const code_record*>(desk_section);
}

const char* copied(const code_record& record, char* buffer) {
    return copy_desk_text(buffer, record.text, ERROR_TEXT_COLUMNS) ? buffer : TEXT_ERROR_DESK_DAMAGED;
}

}  // namespace

const char* describe_driver_error(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]) {
    uint16_t count;
    const char* failure;
    const code_record* records = read_codes(DESK_KEY_DRIVER_ERRORS, &count, &failure);
    if (records == nullptr) return failure;
    for (uint16_t i = 0; i < count; ++i)
        if (records[i].code == code) return copied(records[i], buffer);
    return labelled_code("Unknown Error ", code, 4, buffer);
}

const char* describe_td_status(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]) {
    uint16_t count;
    const char* failure;
    const code_record* records = read_codes(DESK_KEY_TD_STATUS, &count, &failure);
    if (records == nullptr) return failure;
    if (code == 0) return "No Error";
    // The bits the section names are the known ones; any other bit makes the status unknown.
    uint16_t known = 0;
    for (uint16_t i = 0; i < count; ++i) known = static_cast<uint16_t>(known | records[i].code);
    if ((code & ~known) == 0)
        for (uint16_t i = 0; i < count; ++i)
            if (code & records[i].code) return copied(records[i], buffer);
    return labelled_code("Unknown Status ", code, 4, buffer);
}
