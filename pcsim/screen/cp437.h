// Code page 437 as Unicode, for the screen log and the live view.
#ifndef PCSIM_CP437_H
#define PCSIM_CP437_H

#include <cstdint>
#include <string>

namespace pcsim {

// The glyph a text-mode screen shows for `byte`, as UTF-8 (00h shows as a blank).
void append_cp437_utf8(std::string& out, uint8_t byte);

}  // namespace pcsim

#endif
