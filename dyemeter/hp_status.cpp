// The HP decoders: the VSTATUS field's ",KP"/",CP" items and the S: field's ink block.
#include "dyemeter/decoders.h"

#include "dyemeter/device_id.h"
#include "dyemeter/port_report.h"
#include "dyemeter/text.h"
#include "frame/output.h"

namespace {

constexpr int16_t VSTATUS_LABEL_WIDTH = 10;
constexpr int16_t S_FIELD_LABEL_WIDTH = 14;

constexpr ink_style VSTATUS_BLACK = {COLOUR_LIGHT_GREY, "Black:    "};
constexpr ink_style VSTATUS_TRI_COLOUR = {COLOUR_RED, "Tri-Color:"};

// Ink types 0 to 12; 13 to 15 take the last row.
constexpr ink_style S_FIELD_INKS[] = {
    {COLOUR_LIGHT_GREY, "Empty:        "}, {COLOUR_LIGHT_GREY, "Black:        "},
    {COLOUR_RED, "Tri-Color:    "},        {COLOUR_GREEN, "Photo:        "},
    {COLOUR_CYAN, "Cyan:         "},       {COLOUR_MAGENTA, "Magenta:      "},
    {COLOUR_YELLOW, "Yellow:       "},     {COLOUR_CYAN, "Cyan Photo:   "},
    {COLOUR_MAGENTA, "Magenta Photo:"},    {COLOUR_YELLOW, "Yellow Photo: "},
    {COLOUR_LIGHT_GREY, "Grey Photo:   "}, {COLOUR_LIGHT_BLUE, "Blue Photo:   "},
    {COLOUR_RED, "Quad-Color:   "},        {COLOUR_LIGHT_GREY, "Unknown:      "},
};
constexpr int16_t S_FIELD_UNKNOWN_INK = sizeof(S_FIELD_INKS) / sizeof(S_FIELD_INKS[0]) - 1;

constexpr uint16_t S_FIELD_SKIPPED = 10;  // value positions ahead of the ink block, not examined
constexpr uint16_t INK_RECORD_LENGTH = 8;
constexpr uint16_t INK_RECORD_TYPE = 1;
constexpr uint16_t INK_RECORD_LEVEL = 6;

bool ink_record_kind(char ch) { return ch == '4' || ch == '8' || ch == 'c' || ch == 'C'; }

// Whether N records start at `text[at]` and the field's ";" follows them. `length` is the text's
// length: a check that would reach past its zero fails.
bool ink_block_at(const char* text, uint16_t length, uint16_t at, uint16_t count) {
    if (at + INK_RECORD_LENGTH * count >= length) return false;
    for (uint16_t k = 0; k < count; ++k)
        if (!ink_record_kind(text[at + INK_RECORD_LENGTH * k])) return false;
    return text[at + INK_RECORD_LENGTH * count] == FIELD_END;
}

// The offset of the ink block's first record in `text`, or 0 when no block passes the checks.
uint16_t find_ink_block(const char* text, uint16_t search, uint16_t* count) {
    uint16_t length = 0;
    while (text[length]) ++length;
    // A last field shorter than ten characters puts the start behind the text's end.
    if (search > length) return 0;
    while (search < length && text[search] != FIELD_END) {
        char digit = text[search++];
        if (digit < '2' || digit > '6') continue;
        uint16_t n = static_cast<uint16_t>(digit - '0');
        if (ink_block_at(text, length, search, n)) {
            *count = n;
            return search;
        }
    }
    return 0;
}

}  // namespace

void report_undecoded_status(int16_t port_index, const char* field) {
    write_port_label(port_index);
    write_printer_name();
    write_text("\n");
    write_rule(SINGLE_RULE);
    write_status_field(field);
    write_rule(SINGLE_RULE);
    write_text("\n");
    write_text("The Status String could not be decoded correctly.");
    write_text("\n");
}

int16_t decode_hp_vstatus(int16_t port_index) {
    const char* key = find_text(device_id_text(), ";VSTATUS:");
    if (!key) return 0;
    const char* field = key + 1;
    const char* end = field_end(field);
    const char* black = find_text(field, ",KP");
    if (!black || black >= end) {
        report_undecoded_status(port_index, field);
        return 0;
    }
    write_gauge_header(port_index, field, VSTATUS_LABEL_WIDTH);
    write_gauge(VSTATUS_BLACK.colour, VSTATUS_BLACK.label, read_decimal_percent(black + 3));
    const char* colour = find_text(field, ",CP");
    int16_t level = colour && colour < end ? read_decimal_percent(colour + 3) : PERCENT_MISSING;
    write_gauge(VSTATUS_TRI_COLOUR.colour, VSTATUS_TRI_COLOUR.label, level);
    return 1;
}

int16_t decode_hp_status_field(int16_t port_index) {
    const char* text = device_id_text();
    const char* key = find_text(text, ";S:");
    if (!key) return 0;
    const char* field = key + 1;
    // The value starts behind "S:"; its first positions are not examined.
    uint16_t value_start = static_cast<uint16_t>(field + 2 - text);
    uint16_t count = 0;
    uint16_t block = find_ink_block(text, static_cast<uint16_t>(value_start + S_FIELD_SKIPPED), &count);
    if (!block) {
        report_undecoded_status(port_index, field);
        return 0;
    }
    write_gauge_header(port_index, field, S_FIELD_LABEL_WIDTH);
    for (uint16_t k = 0; k < count; ++k) {
        const char* record = text + block + INK_RECORD_LENGTH * k;
        int16_t type = hex_digit_value(record[INK_RECORD_TYPE]);
        if (type < 0) type = 0;
        if (type > S_FIELD_UNKNOWN_INK) type = S_FIELD_UNKNOWN_INK;
        const ink_style& ink = S_FIELD_INKS[type];
        write_gauge(ink.colour, ink.label, read_hex_percent(record + INK_RECORD_LEVEL));
    }
    return 1;
}
