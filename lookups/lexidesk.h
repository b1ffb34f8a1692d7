// LEXIDESK: writes a device's description (14 columns) or the text of an error code (20 columns).
#ifndef LOOKUPS_LEXIDESK_H
#define LOOKUPS_LEXIDESK_H

#include <stdint.h>

// Written in 14 columns when the argument text is none of the three forms.
constexpr char TEXT_LEXIDESK_USAGE[] = "Bad Argument";

// The whole run, from the command tail ("DeviceDescription" and six decimal codes,
// "Int14ErrorCode XXXXh" or "TDStatusCode XXXXh", each optionally followed by a call-back
// address) to the text written.
void run_lexidesk();

#endif
