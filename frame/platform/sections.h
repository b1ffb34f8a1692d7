// The named sections of what a resident program keeps in memory. resident/resident.ld places them
// first, in the part that stays; frame/link.ld takes them as any other code and data.
#ifndef FRAME_PLATFORM_SECTIONS_H
#define FRAME_PLATFORM_SECTIONS_H

// Code, constants, initialised data and cleared data that stay resident. One section each per
// object, so an object's resident code is kept or dropped as a whole.
#define RESIDENT_CODE __attribute__((section(".text.resident")))
#define RESIDENT_CONST __attribute__((section(".rodata.resident")))
#define RESIDENT_DATA __attribute__((section(".data.resident")))
#define RESIDENT_BSS __attribute__((section(".bss.resident")))
// A routine of the platform layer that resident code may call, in a section of its own so that a
// program that does not call it does not keep it.
#define RESIDENT_ROUTINE(name) __attribute__((section(".text.resident." name)))
// Scratch data of the resident part that needs no contents before a call: it lies in the PSP's
// free second half (the FCBs and the command tail), which the load clears before it hooks a vector.
#define RESIDENT_SCRATCH __attribute__((section(".bss.psp_scratch")))

#endif
