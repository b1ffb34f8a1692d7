// What the resident part of a stand-in shares with its entries (standins/resident_entry.S) and its load.
#ifndef STANDINS_RESIDENT_H
#define STANDINS_RESIDENT_H

#include <stdint.h>

#include "frame/far.h"
#include "frame/platform/machine.h"

extern "C" {
// The registers of the call being served, as they came; a handler that serves the call leaves
// the answer here (AX-DI, DS, ES and the carry flag of `flags`).
extern cpu_regs standin_regs;
// The paragraphs the program keeps from its PSP on, set by the load.
extern uint16_t standin_resident_paragraphs;
// The handlers that were there before, one per vector a stand-in may hook.
extern seg_off standin_old_14;
extern seg_off standin_old_17;
extern seg_off standin_old_21;
void standin_entry_14();
void standin_entry_17();
void standin_entry_21();

// Each stand-in's own: 1 when it has served the call in `standin_regs` for INT `vector`,
// 0 to pass it on unchanged (the record then must not have been changed).
int standin_dispatch(uint8_t vector);
// INT 21h with AX, BX, CX, DX, DS of `r`; AX-DX and FLAGS come back into `r`.
void standin_dos_call(cpu_regs* r);
// Moves `length` bytes from `from` down to `to` and ends the load keeping the program resident.
[[noreturn]] void standin_stay_resident(const void* from, void* to, uint16_t length);

// Where the description lies in the resident copy: right behind the resident part.
extern uint8_t __resident_end[];
// The resident part's scratch data in the PSP's free bytes (resident.ld), cleared by the load.
extern uint8_t __psp_scratch_start[];
extern uint8_t __psp_scratch_end[];
}

// The 8-character name at the start of the resident part, which tells a second load that the
// stand-in is there: each stand-in defines it.
constexpr uint16_t SIGNATURE_LENGTH = 8;
extern const char standin_signature[SIGNATURE_LENGTH];

template <typename T>
inline const T* description_at(uint16_t offset) {
    return reinterpret_cast<const T*>(__resident_end + offset);
}

#endif
