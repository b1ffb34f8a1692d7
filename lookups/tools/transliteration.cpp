// UTF-8 to code page 437: the screen's own glyph table read backwards, then the stand-ins.
#include "lookups/tools/transliteration.h"

#include <algorithm>
#include <map>

#include "cp437/cp437.h"

namespace namebook_builder {

namespace {

constexpr char UNKNOWN = '?';
constexpr char32_t FIRST_PRINTABLE = 0x20;
constexpr char32_t DELETE = 0x7F;
constexpr uint8_t FIRST_HIGH_BYTE = 0x80;

// Decodes one UTF-8 sequence at `at`; false (and one byte consumed) when it is broken.
bool next_code_point(std::string_view text, size_t& at, char32_t& cp) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at++);
    if (lead < 0x80) {
        cp = lead;
        return true;
    }
    // Gives the number of continuation bytes. C0h and C1h get none, as they could only start
    // overlong forms; leads from F8h up are refused on the next line.
    size_t more = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    if (more == 0 || lead >= 0xF8 || at + more > text.size()) return false;
    // The mask keeps the lead's payload bits: for E2 82 AC it leaves 2, and the loop makes that
    // 82h, then 20ACh.
    cp = lead & (0x3F >> more);
    for (size_t i = 0; i < more; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        cp = cp << 6 | (byte(at + i) & 0x3F);
    }
    at += more;
    return true;
}

char32_t decode_single(const std::string& utf8) {
    size_t at = 0;
    char32_t cp = 0;
    return next_code_point(utf8, at, cp) ? cp : 0;
}

// The upper half of code page 437 by the Unicode character each byte shows.
const std::map<char32_t, uint8_t>& cp437_high_half() {
    static const std::map<char32_t, uint8_t> table = [] {
        std::map<char32_t, uint8_t> t;
        for (unsigned b = FIRST_HIGH_BYTE; b <= 0xFF; ++b) {
            std::string glyph;
            cp437::append_utf8(glyph, static_cast<uint8_t>(b));
            t.emplace(decode_single(glyph), static_cast<uint8_t>(b));
        }
        return t;
    }();
    return table;
}

const char* stand_in(char32_t cp) {
    const transliteration* end = TRANSLITERATIONS + TRANSLITERATION_COUNT;
    // The binary search relies on TRANSLITERATIONS staying sorted by code point.
    const transliteration* it = std::lower_bound(TRANSLITERATIONS, end, cp,
                                                 [](const transliteration& t, char32_t c) { return t.code_point < c; });
    return it != end && it->code_point == cp ? it->ascii : nullptr;
}

}  // namespace

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp;
        if (!next_code_point(utf8, at, cp)) {
            // Only the lead was consumed, so a sequence cut to E2 82 yields two question marks.
            out += UNKNOWN;
        } else if (cp == '\t') {
            out += ' ';
        } else if (cp < FIRST_PRINTABLE || cp == DELETE) {
            out += UNKNOWN;
        } else if (cp < DELETE) {
            out += static_cast<char>(cp);
        } else if (const char* ascii = stand_in(cp)) {
            out += ascii;
        } else {
            auto it = cp437_high_half().find(cp);
            out += it != cp437_high_half().end() ? static_cast<char>(it->second) : UNKNOWN;
        }
    }
    return out;
}

}  // namespace namebook_builder
