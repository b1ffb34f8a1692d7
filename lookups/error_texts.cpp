// The error texts of the USB host driver's codes and of transfer descriptor status bits.
#include "lookups/error_texts.h"

namespace {

struct code_text {
    uint16_t code;
    // A longer text does not compile.
    char text[ERROR_TEXT_COLUMNS + 1];
};

// The driver's answers in AX, and the codes it reports for a failed reset or enumeration.
constexpr code_text DRIVER_ERRORS[] = {
    {0x0000, "No Error"},
    {0x0001, "Unknown Host"},
    {0x0002, "No Device"},
    {0x0003, "No Interface"},
    {0x0004, "Unknown Function"},
    {0x0005, "Buffer Too Short"},
    {0x0006, "Still Enumerating"},
    {0x0007, "Port Reset Failed"},
    {0x0008, "Port Not Enabled"},
    {0x0009, "Set Address Failed"},
    {0x000A, "No Device Descriptor"},
    {0x000B, "No Config Descriptor"},
    {0x000C, "Set Config Failed"},
    {0x000D, "No Free Address"},
    {0x000E, "Out of Memory"},
    {0x000F, "Transfer Timed Out"},
    {0x0010, "Device Stalled"},
    {0x0011, "Port Over-Current"},
    {0x0012, "Not Enough Power"},
    {0x0013, "Hub Too Deep"},
};

// In the order of how much a bit tells: the cause of an error before its effect (a stall
// comes with the bit of its cause), an error before a mere NAK or a descriptor still active.
constexpr code_text TD_STATUS_BITS[] = {
    {0x0010, "Babble Detected"},
    {0x0004, "CRC/Time-out Error"},
    {0x0002, "Bit Stuffing Error"},
    {0x0020, "Data Buffer Error"},
    {0x0040, "Stalled"},
    {0x0008, "NAK Received"},
    {0x0080, "Still Active"},
};
constexpr uint16_t TD_STATUS_KNOWN_BITS = 0x00FE;

char hex_digit(uint16_t value) { return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10); }

// `label`, the code as four upper-case hex digits and "h".
const char* unknown_code(const char* label, uint16_t code, char* buffer) {
    uint16_t n = 0;
    for (; label[n] != '\0'; ++n) buffer[n] = label[n];
    for (int16_t shift = 12; shift >= 0; shift = static_cast<int16_t>(shift - 4))
        buffer[n++] = hex_digit(static_cast<uint16_t>((code >> shift) & 0x0F));
    buffer[n++] = 'h';
    buffer[n] = '\0';
    return buffer;
}

}  // namespace

const char* describe_driver_error(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]) {
    for (const code_text& e : DRIVER_ERRORS)
        if (e.code == code) return e.text;
    return unknown_code("Unknown Error ", code, buffer);
}

const char* describe_td_status(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]) {
    if (code == 0) return "No Error";
    if ((code & ~TD_STATUS_KNOWN_BITS) == 0)
        for (const code_text& e : TD_STATUS_BITS)
            if (code & e.code) return e.text;
    return unknown_code("Unknown Status ", code, buffer);
}
