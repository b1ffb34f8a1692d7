// The BIOS inside the machine: what DOS and the console take from it (keys, the screen's teletype).
#ifndef PCSIM_BIOS_H
#define PCSIM_BIOS_H

#include <cstdint>
#include <optional>

#include "pcsim/bios/bios_layout.h"
#include "pcsim/machine.h"

namespace pcsim {

// Keys (bios_keyboard.cpp). key_wait takes the next key, advancing the clock to its time; on no key left it
// fails the run and gives nullopt. key_ready says whether a key can be read now; polling on and on with no
// key left in the script fails the run as a stall too. `service` names the call in the message.
std::optional<uint8_t> key_wait(machine& m, const char* service);
bool key_ready(machine& m, const char* service);

// Sets the start video mode, rows and attribute from the settings (bios_video.cpp).
void bios_video_start(machine& m);
// INT 10h AH=0Eh for one byte: the screen's teletype, and the speaker's bell for BEL.
void bios_teletype(machine& m, uint8_t ch);

}  // namespace pcsim

#endif
