// The Device ID buffer: framing, key lookups, printer class, command set, name and field list.
#include "dyemeter/device_id.h"

#include "dyemeter/text.h"
#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"

char device_id_buffer[DEVICE_ID_SIZE];

namespace {

constexpr uint16_t TEXT_START = 1;

// Writes a value up to its ";" (or the text's end, for a value the printer left open).
void write_value(const char* value) {
    stream_write(STDOUT_HANDLE, value, static_cast<uint16_t>(field_end(value) - value));
}

}  // namespace

void delimit_device_id() {
    // The last two bytes are never handed to the driver; keep them zero whatever it did.
    device_id_buffer[DEVICE_ID_SIZE - 2] = '\0';
    device_id_buffer[DEVICE_ID_SIZE - 1] = '\0';
    device_id_buffer[TEXT_START] = FIELD_END;
    // Bytes 1 to n hold the text; byte n + 1 is its zero, which takes the closing ";" when the
    // printer sent none, and byte n + 2 (at most the last byte) stays zero behind it.
    uint16_t n = TEXT_START;
    while (device_id_buffer[n + 1]) ++n;
    if (device_id_buffer[n] != FIELD_END) device_id_buffer[n + 1] = FIELD_END;
}

const char* find_device_id_key(const char* long_key, const char* short_key) {
    const char* at = find_text(device_id_text(), long_key);
    const char* key = long_key;
    if (!at) {
        at = find_text(device_id_text(), short_key);
        key = short_key;
    }
    if (!at) return nullptr;
    while (*key++) ++at;
    return at;
}

int16_t is_printer_class() {
    const char* value = find_device_id_key(";CLASS:", ";CLS:");
    if (!value) return 0;
    return word_in_value(value, "PRINTER") || word_in_value(value, "Printer") || word_in_value(value, "printer");
}

printer_kind classify_command_set() {
    const char* value = find_device_id_key(";COMMAND SET:", ";CMD:");
    if (!value) return kind_none;
    if (word_in_value(value, "ESCP")) return kind_epson;
    if (!word_in_value(value, "PCL") && !word_in_value(value, "PML") && !word_in_value(value, "LDL")) return kind_none;
    if (find_text(device_id_text(), ";S:")) return kind_hp_s_field;
    if (find_text(device_id_text(), ";VSTATUS:")) return kind_hp_vstatus;
    return kind_none;
}

void write_printer_name() {
    const char* description = find_device_id_key(";DESCRIPTION:", ";DES:");
    if (description) {
        write_value(description);
        return;
    }
    const char* manufacturer = find_device_id_key(";MANUFACTURER:", ";MFG:");
    if (!manufacturer) {
        stream_write_text(STDOUT_HANDLE, "Unknown Printer");
        return;
    }
    write_value(manufacturer);
    const char* model = find_device_id_key(";MODEL:", ";MDL:");
    if (model) {
        stream_put_char(STDOUT_HANDLE, ' ');
        write_value(model);
    }
}

void write_device_id_fields() {
    const char* field = device_id_text() + 1;
    while (*field) {
        const char* end = field_end(field);
        if (*end == FIELD_END) ++end;
        stream_write(STDOUT_HANDLE, field, static_cast<uint16_t>(end - field));
        write_text("\n");
        field = end;
    }
}
