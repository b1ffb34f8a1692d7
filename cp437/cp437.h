// Code page 437 as Unicode: the virtual PC's screen shows it, the name book's builder reads it backwards.
#ifndef CP437_CP437_H
#define CP437_CP437_H

#include <cstdint>
#include <string>

namespace cp437 {

// The glyph a text-mode screen shows for `byte`, as UTF-8 (00h shows as a blank).
void append_utf8(std::string& out, uint8_t byte);

}  // namespace cp437

#endif
