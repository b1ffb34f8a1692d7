// The lookups: argument texts, the search for the lookup programs and the reset error report.
#include "pluglist/lookups.h"

#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"
#include "pluglist/row_writer.h"

char lookup_argument[LOOKUP_ARGUMENT_SIZE];
char own_directory[OWN_DIRECTORY_SIZE];

const char NAMEBOOK_NAME[] = "NAMEBOOK.COM";
const char LEXIDESK_NAME[] = "LEXIDESK.COM";

namespace {
constexpr uint8_t INTERNAL_ERROR_STAGE = 200;  // stages from here on have no text to look up
constexpr uint8_t FIRST_DOS_WITH_PROGRAM_PATH = 3;
constexpr uint16_t PLAIN_FILE = 0;             // find-first attributes: no directory, no label

const char HEX_DIGITS[] = "0123456789ABCDEF";

// The argument text is built by appending to lookup_argument: start_argument, then the
// put_ writers; whatever does not fit is cut, the text stays terminated. Its length is kept
// here rather than in a writer object that each call would have to be handed.
uint16_t argument_length = 0;

void put_char(char ch) {
    if (argument_length + 1 < LOOKUP_ARGUMENT_SIZE) lookup_argument[argument_length++] = ch;
    lookup_argument[argument_length] = '\0';
}
void put_text(const char* s) {
    while (*s) put_char(*s++);
}
// A new argument text that begins with `s`.
void start_argument(const char* s) {
    argument_length = 0;
    put_text(s);
}
// Four hexadecimal digits; leading zeros become `pad` (a blank gives the " %4X" form).
void put_hex4(uint16_t value, char pad) {
    for (int16_t shift = 12; shift > 0; shift -= 4) {
        uint8_t digit = (value >> shift) & 0xF;
        if (digit != 0) pad = '0';  // zeros behind the first other digit are digits
        put_char(digit == 0 ? pad : HEX_DIGITS[digit]);
    }
    put_char(HEX_DIGITS[value & 0xF]);
}
void put_decimal(uint8_t value) {
    if (value >= 100) put_char(static_cast<char>('0' + value / 100));
    if (value >= 10) put_char(static_cast<char>('0' + value / 10 % 10));
    put_char(static_cast<char>('0' + value % 10));
}

uint16_t text_length(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

// The argument texts of the vendor names and the reset errors: a label and "%04Xh".
void lookup_hex_code(const char* program_file_name, const char* label, uint16_t code) {
    start_argument(label);
    put_hex4(code, '0');
    put_char('h');
    run_lookup(program_file_name);
}

// In place of the text that a lookup program did not write.
void mark_lookup_failed(const char* program_file_name) {
    write_text(program_file_name);
    write_text("!!");
}

// Completes own_directory to the path of `name`; 0 when the path would not fit its buffer, so
// that a long directory falls back to the search along PATH instead of being cut.
int16_t own_directory_path(const char* name) {
    uint16_t length = text_length(own_directory);
    int16_t separator = length == 0 || own_directory[length - 1] != '\\';
    if (length + separator + text_length(name) + 1 > OWN_DIRECTORY_SIZE) return 0;
    if (separator) own_directory[length++] = '\\';
    while (*name) own_directory[length++] = *name++;
    own_directory[length] = '\0';
    return 1;
}
}  // namespace

void lookup_pci_vendor(uint16_t vendor_id) { lookup_hex_code(NAMEBOOK_NAME, "PCI ", vendor_id); }

void lookup_usb_vendor(uint16_t vendor_id) { lookup_hex_code(NAMEBOOK_NAME, "USB ", vendor_id); }

void lookup_device_description(uint8_t device_class, uint8_t device_subclass, uint8_t device_protocol,
                               uint8_t interface_class, uint8_t interface_subclass,
                               uint8_t interface_protocol) {
    const uint8_t codes[] = {device_class,    device_subclass,    device_protocol,
                             interface_class, interface_subclass, interface_protocol};
    start_argument("DeviceDescription");
    for (uint8_t code : codes) {
        put_char(' ');
        put_decimal(code);
    }
    run_lookup(LEXIDESK_NAME);
}

void show_reset_error(uint8_t stage, uint16_t code) {
    write_row("Error at Reset/Enumeration Stage %1d\n", stage);
    write_chars(' ', 5);
    write_row("Error%1H = ", code);
    if (stage >= INTERNAL_ERROR_STAGE) {
        write_text("Internal/Undefined");
        return;
    }
    // Odd stages fail in the driver, even ones in a transfer descriptor.
    lookup_hex_code(LEXIDESK_NAME, stage & 1 ? "Int14ErrorCode " : "TDStatusCode ", code);
}

void run_lookup(const char* program_file_name) {
    // Everything written so far must stand before the child's text.
    stream_flush(STDOUT_HANDLE);
    if (callback_address.seg != 0) {
        argument_length = text_length(lookup_argument);
        put_char(' ');
        put_hex4(callback_address.seg, ' ');
        put_char(':');
        put_hex4(callback_address.off, ' ');
    }
    if (find_own_directory() && own_directory_path(program_file_name) &&
        dos_find_first(own_directory, PLAIN_FILE)) {
        // Found beside PLUGLIST: its return code is its own affair, but a copy that DOS cannot
        // start (too little memory, a damaged file) would leave a silent hole in the row.
        if (!dos_exec(own_directory, lookup_argument)) mark_lookup_failed(program_file_name);
        return;
    }
    if (!dos_exec_along_path(program_file_name, lookup_argument) || dos_child_return_code() != 0)
        mark_lookup_failed(program_file_name);
}

int16_t find_own_directory() {
    own_directory[0] = '\0';
    if (dos_major_version() < FIRST_DOS_WITH_PROGRAM_PATH) return 0;
    if (!dos_program_path_bytes(own_directory, OWN_DIRECTORY_SIZE)) {
        own_directory[0] = '\0';
        return 0;
    }
    // A path of 70 characters or more has no end inside the buffer: its directory cannot be
    // trusted, so it is not used and the PATH search takes over.
    uint16_t length = 0;
    while (length < OWN_DIRECTORY_SIZE && own_directory[length] != '\0') ++length;
    if (length == OWN_DIRECTORY_SIZE) {
        own_directory[0] = '\0';
        return 0;
    }
    while (length > 0) {
        char ch = own_directory[length - 1];
        if (ch == ':' || ch == '\\') {
            own_directory[length] = '\0';
            return 1;
        }
        --length;
    }
    // A path without a drive or directory names no directory of its own.
    own_directory[0] = '\0';
    return 0;
}
