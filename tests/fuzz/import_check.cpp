// What the importers of real USB buses promise on any input, checked the same way by each of their targets.
#include "tests/fuzz/import_check.h"

#include <cstdint>
#include <exception>

#include "pcsim/import/machine_export.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The longest fixed texts of a message and the short quoted pieces fit.
constexpr size_t MESSAGE_LIMIT = 1024;

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool valid_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto more = static_cast<uint8_t>(text[i + k]);
            if ((more & 0xC0) != 0x80) return false;
            code = code << 6 | (more & 0x3F);
        }
        const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool printable(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F) return false;
    }
    return true;
}

}  // namespace

void fuzz_check_import(const std::function<pcsim::import::bus_import()>& import, const std::vector<std::string>& places) {
    try {
        const pcsim::import::bus_import imported = import();
        pcsim::import::machine_text(imported);   // throws when the file would not read back as the bus
    } catch (const pcsim::import::import_error& e) {
        const std::string message = e.what();
        const std::string shown = fuzz_show(message.substr(0, MESSAGE_LIMIT));
        fuzz_require(message.size() <= MESSAGE_LIMIT, "the refusal is longer than 1024 bytes", std::to_string(message.size()) + " bytes: " + shown);
        fuzz_require(printable(message), "the refusal holds a control byte (a line break, an escape)", shown);
        fuzz_require(valid_utf8(message), "the refusal is not UTF-8", shown);
        bool named = false;
        for (const std::string& place : places) {
            const char after = message.size() > place.size() ? message[place.size()] : 0;
            named = named || (message.rfind(place, 0) == 0 && (after == ':' || after == '/'));
        }
        fuzz_require(named, "the refusal does not begin with the file", shown);
    }
}
