// The steps of a load that every resident program takes: finding a resident copy of itself,
// hooking its vectors before it stays, and taking a copy out again.
#ifndef RESIDENT_INSTALL_H
#define RESIDENT_INSTALL_H

#include <stdint.h>

#include "frame/far.h"

// A vector the program hooks: its number, the program's entry (resident/entry.S), and the slot in
// which the entry finds the handler that was there before.
struct resident_hook {
    uint8_t vector;
    void (*entry)();
    seg_off* old;
};

// The segment of a resident copy of this program that one of the hooked vectors leads to (a copy
// holds the program's resident_signature where this program holds its own), or 0.
uint16_t resident_find_copy(const resident_hook* hooks, uint8_t count);

// The last steps before the program keeps resident: clears the scratch data in the PSP, gives the
// environment block back to DOS, and points each vector at its entry, keeping the handler before.
void resident_install(const resident_hook* hooks, uint8_t count);

// What taking out the copy came to.
enum resident_removal : uint8_t {
    resident_removed,          // the handlers before are back and the copy's block is free
    resident_vectors_taken,    // another program has hooked a vector since: nothing was changed
};
resident_removal resident_remove(uint16_t copy, const resident_hook* hooks, uint8_t count);

#endif
