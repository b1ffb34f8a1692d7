// Numbers as the importers' texts write them, read whole and range-checked, never wrapped.
#include "pcsim/import/number_text.h"

#include "pcsim/devices/short_text.h"

namespace pcsim::import {

namespace {

constexpr uint64_t PAST_32_BITS = uint64_t{1} << 32;

int digit_value(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<uint64_t> read_number(std::string_view text, number_base base) {
    bool hex = base == number_base::hexadecimal;
    if (base != number_base::decimal && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        const int d = digit_value(c, hex);
        if (d < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (value > PAST_32_BITS) value = PAST_32_BITS;   // stays above every range, never wraps
    }
    return value;
}

number_reading read_number_in(std::string_view text, number_base base, uint32_t low, uint32_t high) {
    number_reading out;
    const auto value = read_number(text, base);
    if (!value) {
        out.problem = devices::quote_text(text) + " is not a number";
    } else if (*value < low || *value > high) {
        out.problem = devices::text_piece(text) + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    } else {
        out.value = static_cast<uint32_t>(*value);
    }
    return out;
}

}  // namespace pcsim::import
