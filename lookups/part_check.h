// The check that binds each part of NAMEBOOK.DAT and LEXIDESK.DAT to its bytes, their order and its place.
#ifndef LOOKUPS_PART_CHECK_H
#define LOOKUPS_PART_CHECK_H

#include <stdint.h>

// A CRC-32 (the reflected polynomial EDB88320h) whose start value is the part's place (its
// number in the file, or its key): a part moved to another place, or another part's bytes at
// this place, fail the check as surely as a changed byte does. The start is never 0, and zero
// bytes never bring a CRC that is not 0 to 0, so a zeroed part (check field included) fails too.
constexpr uint32_t part_check_start(uint16_t place) { return ~static_cast<uint32_t>(place); }

// Runs the check on from `check` (a part_check_start, or the result for the bytes before).
uint32_t part_check(uint32_t check, const void* data, uint16_t length);

#endif
