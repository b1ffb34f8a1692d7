// Text from the ID lists (UTF-8) as code page 437, with stand-ins for what code page 437 lacks.
#ifndef LOOKUPS_TOOLS_TRANSLITERATION_H
#define LOOKUPS_TOOLS_TRANSLITERATION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace namebook_builder {

struct transliteration {
    char32_t code_point;
    const char* ascii;
};
extern const transliteration TRANSLITERATIONS[];
extern const size_t TRANSLITERATION_COUNT;

// Each character as its code page 437 byte when it has one, else as its stand-in, else as "?".
// Control characters and broken UTF-8 sequences become "?", tabs a blank.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace namebook_builder

#endif
