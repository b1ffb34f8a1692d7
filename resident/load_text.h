// What a resident program's load writes and reads besides its own work: texts and numbers to a
// DOS handle, and a command tail of switches alone (as "/U /?").
#ifndef RESIDENT_LOAD_TEXT_H
#define RESIDENT_LOAD_TEXT_H

#include <stdint.h>

// `text` (NUL-terminated) to the DOS handle.
void load_put(uint16_t handle, const char* text);
// `value` in `base` (10 or 16, upper-case digits), at least `digits` digits, to the DOS handle.
void load_put_number(uint16_t handle, uint16_t value, uint16_t base, uint8_t digits);

// The switches of the command tail: bit n set for a "/x" whose letter is switches[n] (a letter in
// either case, or '?'), each switch apart or right behind the one before ("/U/?"); -1 when the
// tail holds anything else.
int16_t load_switches(const char* switches);

#endif
