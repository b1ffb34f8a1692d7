// The keys a run gets: the --keys script with its virtual times, and where reading and polling stand.
#ifndef PCSIM_BIOS_KEYBOARD_STATE_H
#define PCSIM_BIOS_KEYBOARD_STATE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim {

// One key of the script: the byte and the virtual time it becomes available.
struct scripted_key {
    uint8_t code;
    uint64_t from_ms;
};
// Parses the --keys text; nullopt and `error` set on a bad escape.
std::optional<std::vector<scripted_key>> parse_key_script(const std::string& text, std::string& error);

struct keyboard_state {
    std::vector<scripted_key> keys;
    size_t next_key = 0;
    uint32_t empty_polls = 0;            // key polls in a row that found nothing, with no key left
    std::optional<uint8_t> typed_ahead;  // a keyboard key a status poll took from the terminal, not yet read
};

}  // namespace pcsim

#endif
