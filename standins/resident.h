// What the resident part of a stand-in shares with its load: the description behind the resident
// part, and the signature that tells a second load that the stand-in is there.
#ifndef STANDINS_RESIDENT_H
#define STANDINS_RESIDENT_H

#include <stdint.h>

#include "resident/resident.h"

// The 8-character name at the start of the resident part: each stand-in defines it, with
// RESIDENT_SIGNATURE.
extern const char standin_signature[RESIDENT_SIGNATURE_LENGTH];

// A record of the description where the resident copy keeps it: right behind the resident part.
template <typename T>
inline const T* description_at(uint16_t offset) {
    return reinterpret_cast<const T*>(__resident_end + offset);
}

#endif
