// The screen as plain text for a log: what a person at the screen saw, without colours or escape codes.
#ifndef PCSIM_SCREEN_TEXT_H
#define PCSIM_SCREEN_TEXT_H

#include <string>

#include "pcsim/screen/screen.h"

namespace pcsim {

// The rows that scrolled off the top, oldest first, then the rows of the final screen down to the last one
// that holds more than blanks: code page 437 as UTF-8 (00h as a blank), trailing blanks cut, each row
// ended by LF.
std::string screen_text(const screen& video);
// The characters of the row the cursor stands on (a prompt that waits), blanks cut at both ends.
std::string cursor_row_text(const screen& video);

}  // namespace pcsim

#endif
