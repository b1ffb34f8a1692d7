// Short one-line pieces of texts and JSON values, for messages that quote what they refuse.
#ifndef PCSIM_DEVICES_SHORT_TEXT_H
#define PCSIM_DEVICES_SHORT_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pcsim::devices {

// The most bytes of a value that a message quotes.
constexpr size_t QUOTED_PIECE_MAX = 40;
// The most bytes of each part of a refusal (file, field, problem, allowed): the longest list of
// allowed field names fits.
constexpr size_t MESSAGE_PART_MAX = 240;
// The most bytes of a whole message line after "pcsim: ".
constexpr size_t MESSAGE_LINE_MAX = 1000;

// `text` as one line of at most `limit` bytes (and "..." when it is cut) of printable UTF-8:
// control bytes and bytes that are not part of a UTF-8 character become \xHH, and a cut never
// splits a character.
std::string one_line(std::string_view text, size_t limit);
// The start of a text as a message shows it, at most QUOTED_PIECE_MAX bytes of one line.
std::string text_piece(std::string_view text);
// The same in double quotes.
std::string quote_text(std::string_view text);
// The start of a JSON value's text. Only the part that is shown is visited, so a value nested
// any number of levels deep, or a string of any length, costs no more than a short one.
std::string quote_value(const nlohmann::json& value);

}  // namespace pcsim::devices

#endif
