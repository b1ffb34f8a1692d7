// The load of a stand-in: command line, description file checks, vectors, staying resident, removal.
#ifndef STANDINS_LOAD_H
#define STANDINS_LOAD_H

#include <stdint.h>

#include "resident/install.h"

// Return codes of a load.
constexpr uint8_t LOAD_DONE = 0;           // installed, or removed with /U
constexpr uint8_t LOAD_USAGE = 1;          // no argument, or more than one
constexpr uint8_t LOAD_REFUSED = 2;        // the description cannot be read or is not for this program
constexpr uint8_t LOAD_RESIDENCE = 3;      // already resident; or /U with nothing (removable) to remove

constexpr uint8_t HOOKED_VECTORS_MAX = 2;

// The file as read; offsets in the checks are counted from its first byte.
struct description_file {
    const uint8_t* bytes;
    uint16_t length;
};

struct standin_program {
    const char* name;                       // "USBSTAND", also the message prefix
    const char* title;                      // what it stands in for, for the messages
    uint8_t kind;                           // the description kind it loads
    resident_hook vectors[HOOKED_VECTORS_MAX];
    uint8_t vector_count;
    // The checks of the kind's own body: 0 with a reason in *why when it is not sound.
    int16_t (*check_body)(const description_file& file, const char** why);
};

// The body checks' reason for reserved bytes that are not 0 (FORMAT.md: a reader refuses them).
inline constexpr char RESERVED_NOT_ZERO[] = "the description's reserved bytes are not 0.";

// The whole run of a stand-in's load: gives the return code, or does not return when it stays.
uint8_t standin_main(const standin_program& program);

// For the body checks: 1 when `count` records of `size` bytes from `offset` lie in the file.
int16_t description_holds(const description_file& file, uint16_t offset, uint32_t count, uint16_t size);
// 1 when a counted string at `offset` (0 allowed: none) lies whole in the file.
int16_t description_holds_string(const description_file& file, uint16_t offset);

#endif
