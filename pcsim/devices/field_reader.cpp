// Typed, range-checked reading of one JSON object of a machine file.
#include "pcsim/devices/field_reader.h"

#include <cstdio>

#include "pcsim/devices/short_text.h"

namespace pcsim::devices {

namespace {

// Turns the members of a JSON object into range-checked C++ values and throws config_error, with
// path, problem and allowed values, at the first wrong one. Each typed getter of field_reader
// notes the name in read_ before looking it up, whether or not the member exists. finish() then
// compares the object's names with that set, so it has to come after the last getter. The number
// and byte getters pass the value on to read_number() and read_bytes(), which also serve values
// that have no member name.
std::string range_text(uint32_t low, uint32_t high) {
    char text[96];
    if (high > 0xFF) {
        std::snprintf(text, sizeof text, "an integer from %u to %u, or a hex string \"0x%X\" to \"0x%X\"",
                      low, high, low, high);
    } else {
        std::snprintf(text, sizeof text, "an integer from %u to %u, or a hex string like \"0x%X\"", low, high, high);
    }
    return text;
}

// Decodes UTF-8 text into code points; false on malformed text.
bool decode_utf8(const std::string& text, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte tells how many continuation bytes follow. The value 4 marks a byte that
        // cannot start a character, such as a stray continuation byte 80 to BF.
        const size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                           : (lead & 0xF8) == 0xF0 ? 3 : 4;
        // The remaining bytes include the lead byte, so there must be more than `extra` of them;
        // this keeps text[i + k] in range for a character cut off at the end.
        if (extra == 4 || text.size() - i <= extra) return false;
        // The mask keeps the lead byte's payload bits: 1F, 0F or 07 for one, two or three
        // continuation bytes. For C3 A9 the lead gives 3, and the loop makes (3 << 6) | 29h = E9h.
        uint32_t point = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        out.push_back(point);
        i += extra + 1;
    }
    return true;
}

}  // namespace

// Each part stays one short line whatever the file holds: a field path is made of the file's own names.
config_error::config_error(const std::string& field_path, const std::string& problem_text, const std::string& allowed_text)
    : std::runtime_error(""), field(one_line(field_path, MESSAGE_PART_MAX)),
      problem(one_line(problem_text, MESSAGE_PART_MAX)), allowed(one_line(allowed_text, MESSAGE_PART_MAX)),
      message_(field + ": " + problem + "; allowed: " + allowed) {}

void require_object(const nlohmann::json& value, const std::string& path) {
    if (!value.is_object()) throw config_error(path, "not an object", "an object {...}");
}

// Both ends of the range are allowed. Fractional numbers are refused even when whole, such as 1.0,
// as are booleans and null.
uint32_t read_number(const nlohmann::json& value, const std::string& path, uint32_t low, uint32_t high) {
    uint64_t number = 0;
    // Tested first because is_number_integer() is true for unsigned values as well; the parser
    // stores a non-negative integer as unsigned, so a parsed number reaching the next branch is
    // negative.
    if (value.is_number_unsigned()) {
        number = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        throw config_error(path, "negative number " + quote_value(value), range_text(low, high));
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // Allows "0x" and one to eight digits, so the sum stays within 32 bits and cannot overflow
        // `number`. "0x1F" gives 1 * 16 + 15 = 31.
        if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
            throw config_error(path, quote_text(text) + " is not a hex string", range_text(low, high));
        }
        for (size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) throw config_error(path, quote_text(text) + " is not a hex string", range_text(low, high));
            number = number * 16 + static_cast<uint64_t>(digit);
        }
    } else {
        throw config_error(path, "not a number: " + quote_value(value), range_text(low, high));
    }
    // Compared in 64 bits before the cast; a JSON value of 4294967296 would otherwise be cut to 0
    // and could pass.
    if (number < low || number > high) {
        throw config_error(path, "out of range: " + quote_value(value), range_text(low, high));
    }
    return static_cast<uint32_t>(number);
}

std::vector<uint8_t> read_bytes(const nlohmann::json& value, const std::string& path, size_t max_length) {
    const std::string allowed = "a string of at most " + std::to_string(max_length) +
                                " characters U+0000 to U+00FF (one byte each; \\u00XX for any byte)";
    if (!value.is_string()) throw config_error(path, "not a string: " + quote_value(value), allowed);
    std::vector<uint32_t> points;
    if (!decode_utf8(value.get_ref<const std::string&>(), points)) throw config_error(path, "malformed UTF-8", allowed);
    // The limit counts characters, not UTF-8 bytes: U+00E9 takes two bytes in the text but becomes
    // the single byte E9.
    if (points.size() > max_length) throw config_error(path, "too long: " + std::to_string(points.size()) + " bytes", allowed);
    std::vector<uint8_t> bytes;
    bytes.reserve(points.size());
    for (const uint32_t point : points) {
        if (point > 0xFF) {
            char text[48];
            std::snprintf(text, sizeof text, "character U+%04X is not a byte", point);
            throw config_error(path, text, allowed);
        }
        bytes.push_back(static_cast<uint8_t>(point));
    }
    return bytes;
}

// Only a reference to the object is kept, so the JSON must outlive the reader; do not pass a
// temporary.
field_reader::field_reader(const nlohmann::json& object, std::string path) : object_(object), path_(std::move(path)) {
    require_object(object_, path_);
}

// An empty path adds no dot, so the section's own members appear as "ports" and nested ones as
// "ports.LPT1".
std::string field_reader::path_of(const std::string& name) const { return path_.empty() ? name : path_ + "." + name; }

std::string field_reader::path_of(const std::string& name, size_t index) const {
    return path_of(name) + "[" + std::to_string(index) + "]";
}

void field_reader::fail(const std::string& name, const std::string& problem, const std::string& allowed) const {
    throw config_error(path_of(name), problem, allowed);
}

// Does not mark the name as read: a member that is only tested here is still refused by finish().
bool field_reader::has(const std::string& name) const { return object_.contains(name); }

// The fallback is returned as given, without a check against `low` and `high`.
uint32_t field_reader::number(const std::string& name, uint32_t low, uint32_t high, uint32_t fallback) {
    return optional_number(name, low, high).value_or(fallback);
}

std::optional<uint32_t> field_reader::optional_number(const std::string& name, uint32_t low, uint32_t high) {
    read_.insert(name);
    const auto it = object_.find(name);
    if (it == object_.end()) return std::nullopt;
    return read_number(*it, path_of(name), low, high);
}

// Strict about type: 0, 1, "true" and null are refused. Null does not count as absent here.
bool field_reader::flag(const std::string& name, bool fallback) {
    read_.insert(name);
    const auto it = object_.find(name);
    if (it == object_.end()) return fallback;
    if (!it->is_boolean()) fail(name, "not true or false: " + quote_value(*it), "true or false");
    return it->get<bool>();
}

std::string field_reader::choice(const std::string& name, std::initializer_list<const char*> choices,
                                 const std::string& fallback) {
    read_.insert(name);
    const auto it = object_.find(name);
    if (it == object_.end()) return fallback;
    std::string allowed;
    // Builds the quoted list for the error message, for example "both", "ioctl".
    for (const char* c : choices) allowed += (allowed.empty() ? "\"" : ", \"") + std::string(c) + "\"";
    if (it->is_string()) {
        for (const char* c : choices) {
            if (it->get_ref<const std::string&>() == c) return c;
        }
    }
    // fail() is [[noreturn]], which is why no return follows. Values that are not strings end up
    // here too.
    fail(name, "unknown value " + quote_value(*it), allowed);
}

std::optional<std::vector<uint8_t>> field_reader::optional_bytes(const std::string& name, size_t max_length) {
    read_.insert(name);
    const auto it = object_.find(name);
    // Null and absent are the same here, but an empty string gives an engaged optional with zero
    // bytes, a difference that callers can rely on.
    if (it == object_.end() || it->is_null()) return std::nullopt;
    return read_bytes(*it, path_of(name), max_length);
}

// The pointer refers into the JSON given to the constructor, so it is valid only while that stays
// alive and unchanged. The nested object's members are not covered by this reader's finish(); it
// needs a field_reader of its own.
const nlohmann::json* field_reader::object(const std::string& name, bool null_allowed) {
    read_.insert(name);
    const auto it = object_.find(name);
    if (it == object_.end() || (null_allowed && it->is_null())) return nullptr;
    if (!it->is_object()) fail(name, "not an object: " + quote_value(*it), null_allowed ? "an object {...} or null" : "an object {...}");
    return &*it;
}

// Checks only the type and the count, with exactly `max_items` still accepted; the items are left
// to the caller.
const nlohmann::json* field_reader::array(const std::string& name, size_t max_items) {
    read_.insert(name);
    const auto it = object_.find(name);
    if (it == object_.end()) return nullptr;
    const std::string allowed = "an array [...] of at most " + std::to_string(max_items) + " items";
    if (!it->is_array()) fail(name, "not an array", allowed);
    if (it->size() > max_items) fail(name, "too many items: " + std::to_string(it->size()), allowed);
    return &*it;
}

// Marks the name as read, so the caller takes over all checking. A null member gives a pointer to
// a null value, not nullptr.
const nlohmann::json* field_reader::value(const std::string& name) {
    read_.insert(name);
    const auto it = object_.find(name);
    return it == object_.end() ? nullptr : &*it;
}

void field_reader::finish() const {
    std::string known;
    // The list holds the names asked for so far, in sorted order because read_ is a std::set.
    for (const auto& name : read_) known += (known.empty() ? "" : ", ") + name;
    for (const auto& [name, value] : object_.items()) {
        if (read_.count(name) == 0) fail(name, "unknown field", known.empty() ? "no fields here" : known);
    }
}

}  // namespace pcsim::devices
