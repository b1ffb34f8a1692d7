// Short one-line pieces of texts and JSON values, for messages that quote what they refuse.
#include "pcsim/devices/short_text.h"

#include <cstdint>
#include <cstdio>

namespace pcsim::devices {

namespace {

constexpr char CUT_MARK[] = "...";
constexpr auto REPLACE_BAD_UTF8 = nlohmann::json::error_handler_t::replace;

bool continues_character(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// The bytes of the well-formed UTF-8 character that `text` begins with, or 0 when it begins with
// none (a stray continuation byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
size_t utf8_length(std::string_view text) {
    const auto first = static_cast<uint8_t>(text[0]);
    if (first < 0x80) return 1;
    const size_t length = first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3 : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
    if (length == 0 || text.size() < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if (!continues_character(text[k])) return 0;
    }
    const auto second = static_cast<uint8_t>(text[1]);
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second > 0x9F) || (first == 0xF0 && second < 0x90) ||
        (first == 0xF4 && second > 0x8F)) {
        return 0;
    }
    return length;
}

// The first bytes of `text`, at most `limit`, ending on a character boundary.
std::string_view head(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    while (cut > 0 && continues_character(text[cut])) --cut;
    return text.substr(0, cut);
}

// Appends the JSON text of `value` until `out` holds more than `limit` bytes. Each level adds a
// bracket before it goes deeper, so the depth reached stays below `limit`.
void append_json(const nlohmann::json& value, std::string& out, size_t limit) {
    if (out.size() > limit) return;
    const auto string_of = [&](std::string_view text) {
        out += nlohmann::json(std::string(head(text, limit - out.size() + 1))).dump(-1, ' ', false, REPLACE_BAD_UTF8);
    };
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            append_json(item, out, limit);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (out.size() > limit) return;
            if (!first) out += ',';
            first = false;
            string_of(key);
            out += ':';
            append_json(item, out, limit);
        }
        out += '}';
    } else if (value.is_string()) {
        string_of(value.get_ref<const std::string&>());
    } else {
        out += value.dump(-1, ' ', false, REPLACE_BAD_UTF8);
    }
}

}  // namespace

std::string one_line(std::string_view text, size_t limit) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t length = utf8_length(text.substr(i));
        char escaped[8] = {};
        std::string_view add = text.substr(i, length);
        if (length == 0 || c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            add = escaped;
        }
        if (out.size() + add.size() > limit) {
            out = std::string(head(out, limit > sizeof CUT_MARK - 1 ? limit - (sizeof CUT_MARK - 1) : 0)) + CUT_MARK;
            return out;
        }
        out += add;
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string text_piece(std::string_view text) { return one_line(head(text, QUOTED_PIECE_MAX + 1), QUOTED_PIECE_MAX); }

std::string quote_text(std::string_view text) { return "\"" + text_piece(text) + "\""; }

std::string quote_value(const nlohmann::json& value) {
    std::string text;
    append_json(value, text, QUOTED_PIECE_MAX);
    return one_line(text, QUOTED_PIECE_MAX);
}

}  // namespace pcsim::devices
