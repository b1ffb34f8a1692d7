// The IEEE 1284 Device ID buffer, its framing, key lookups, printer class and command set.
#ifndef DYEMETER_DEVICE_ID_H
#define DYEMETER_DEVICE_ID_H

#include <stdint.h>

constexpr uint16_t DEVICE_ID_SIZE = 1024;
// Asked of the driver at most, so that two zero bytes always follow what the printer sent.
constexpr uint16_t DEVICE_ID_MAX_READ = DEVICE_ID_SIZE - 2;

// Bytes 0 and 1: the IEEE 1284 length field (never read); the text starts at byte 2. After
// delimit_device_id the text is read from byte 1, which then holds ";".
extern char device_id_buffer[DEVICE_ID_SIZE];

enum printer_kind : uint16_t {
    kind_none = 0,
    kind_epson = 1,
    kind_hp_vstatus = 2,
    kind_hp_s_field = 3,
};

// The framed Device ID text: byte 1 of the buffer on.
inline const char* device_id_text() { return device_id_buffer + 1; }

// Puts ";" ahead of the first field and behind the last one.
void delimit_device_id();
// The value behind the first `long_key` (";CLASS:"), or behind the first `short_key` when the
// long form is absent; nullptr when neither is there.
const char* find_device_id_key(const char* long_key, const char* short_key);
int16_t is_printer_class();
printer_kind classify_command_set();
// The printer's name on the current line, straight to standard output.
void write_printer_name();
// Every field, ";" included, on a line of its own.
void write_device_id_fields();

#endif
