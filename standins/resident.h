// What the resident part of a stand-in shares with its load: the description behind the resident part.
#ifndef STANDINS_RESIDENT_H
#define STANDINS_RESIDENT_H

#include <stdint.h>

#include "resident/resident.h"

// A record of the description where the resident copy keeps it: right behind the resident part.
template <typename T>
inline const T* description_at(uint16_t offset) {
    return reinterpret_cast<const T*>(__resident_end + offset);
}

#endif
