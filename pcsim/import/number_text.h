// Numbers as the importers' texts write them, read whole and range-checked, never wrapped.
#ifndef PCSIM_IMPORT_NUMBER_TEXT_H
#define PCSIM_IMPORT_NUMBER_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcsim::import {

// How a text writes its numbers.
enum class number_base {
    decimal,        // "12", "010" (ten: leading zeros are padding, never octal)
    hexadecimal,    // "046d" or "0x046d", as sysfs writes USB IDs and PCI IDs
    c_style,        // "0x046d" is hexadecimal, anything else decimal: lsusb's way
};

// The value of `text` when all of it is digits of `base` (no sign, no blank); a value past
// 32 bits comes back as 2^32, above every field's range.
std::optional<uint64_t> read_number(std::string_view text, number_base base);

// The value of `text` when it is a number from `low` to `high`; otherwise a refusal text that
// quotes the start of `text` and says what the field takes: `"nine" is not a number`,
// `300 is out of range (0 to 255)`.
struct number_reading {
    uint32_t value = 0;
    std::string problem;   // empty when read
};
number_reading read_number_in(std::string_view text, number_base base, uint32_t low, uint32_t high);

}  // namespace pcsim::import

#endif
