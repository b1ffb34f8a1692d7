// LEXIDESK's texts for the two families of reset and enumeration error codes.
#ifndef LOOKUPS_ERROR_TEXTS_H
#define LOOKUPS_ERROR_TEXTS_H

#include <stdint.h>

#include "lookups/desk_layout.h"

// Every error text is written this wide: behind "     Error XXXXh = " it ends at column 39.
constexpr uint16_t ERROR_TEXT_COLUMNS = DESK_ERROR_TEXT_WIDTH;

// Written in place of an error text when LEXIDESK.DAT cannot be opened, or is not sound.
constexpr char TEXT_ERROR_DESK_MISSING[] = "LEXIDESK.DAT missing";
constexpr char TEXT_ERROR_DESK_DAMAGED[] = "LEXIDESK.DAT damaged";

// The text of an error code of the USB host driver (odd stages): the driver's own codes, from
// LEXIDESK.DAT; any other gives "Unknown Error XXXXh". The text has at most ERROR_TEXT_COLUMNS
// characters and lives in `buffer`, or is one of the fixed texts.
const char* describe_driver_error(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]);
// The text of a transfer descriptor status (even stages): the status bits of the descriptor's
// status byte, the low byte of the code (bit 7 active, 6 stalled, 5 data buffer error,
// 4 babble, 3 NAK, 2 CRC/time-out, 1 bit stuffing), as LEXIDESK.DAT names them, the most
// telling first; the first bit set wins. 0 gives "No Error"; a code with any bit that the file
// does not name gives "Unknown Status XXXXh".
const char* describe_td_status(uint16_t code, char buffer[ERROR_TEXT_COLUMNS + 1]);

#endif
