// File positioning for the lookup programs' data file: the DOS service frame/dos.h lacks.
#ifndef LOOKUPS_DOS_FILE_H
#define LOOKUPS_DOS_FILE_H

#include <stdint.h>

constexpr uint8_t OPEN_READ_ONLY = 0x00;  // AH=3Dh access mode in AL

// AH=42h origin in AL.
constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_END = 2;

// AH=42h: moves the file pointer of `handle` to `offset` from `origin`. 1 and the new position
// (from the file's start) on success, 0 when DOS refuses.
int dos_lseek(uint16_t handle, uint32_t offset, uint8_t origin, uint32_t* position);

#endif
