// The resident-program kit: what a resident program's handlers and its load share with the
// interrupt entries of resident/entry.S and the layout of resident/resident.ld. How a program is
// made with it: resident/README.md.
#ifndef RESIDENT_RESIDENT_H
#define RESIDENT_RESIDENT_H

#include <stddef.h>
#include <stdint.h>

#include "frame/far.h"
#include "frame/platform/machine.h"
#include "frame/platform/sections.h"
#include "resident/entry_record.h"

static_assert(offsetof(cpu_regs, ax) == RESIDENT_RECORD_AX && offsetof(cpu_regs, bx) == RESIDENT_RECORD_BX &&
                  offsetof(cpu_regs, cx) == RESIDENT_RECORD_CX && offsetof(cpu_regs, dx) == RESIDENT_RECORD_DX &&
                  offsetof(cpu_regs, si) == RESIDENT_RECORD_SI && offsetof(cpu_regs, di) == RESIDENT_RECORD_DI &&
                  offsetof(cpu_regs, ds) == RESIDENT_RECORD_DS && offsetof(cpu_regs, es) == RESIDENT_RECORD_ES &&
                  offsetof(cpu_regs, flags) == RESIDENT_RECORD_FLAGS && sizeof(cpu_regs) == RESIDENT_RECORD_SIZE,
              "resident/entry.S addresses the record by these offsets");

// The 8-byte name at the start of a program's resident part (behind the jump to the load code),
// where a second load finds a resident copy (resident/install.h). A program that looks for its
// copy defines `resident_signature` with this mark.
#define RESIDENT_SIGNATURE __attribute__((section(".resident.signature")))
constexpr uint16_t RESIDENT_SIGNATURE_LENGTH = 8;
extern const char resident_signature[RESIDENT_SIGNATURE_LENGTH];

// What a program's handler made of a call.
enum resident_call : uint8_t {
    resident_call_passed_on,  // not its own: registers and FLAGS go on unchanged to the handler before
    resident_call_served,     // answered in resident_regs
};

extern "C" {
// The registers of the call being served, as they came; a handler that serves the call leaves
// the answer here (AX-DI, DS, ES and the carry flag of `flags`).
extern cpu_regs resident_regs;
// The entries, one per vector a resident program may hook, and the handler that was there before
// each: the load fills it before it sets the vector.
void resident_entry_14();
void resident_entry_17();
void resident_entry_21();
extern seg_off resident_old_14;
extern seg_off resident_old_17;
extern seg_off resident_old_21;

// Each program's own: what it makes of the call in resident_regs that came in on INT `vector`.
// A call it passes on must leave resident_regs as it came.
resident_call resident_dispatch(uint8_t vector);
// INT 21h from resident code with AX, BX, CX, DX and DS of `r`; AX-DX and FLAGS come back into `r`.
// The program's own INT 21h entry passes the call straight on.
void resident_dos_call(cpu_regs* r);
// The last step of a load that keeps data behind the resident part: moves `length` bytes from
// `from` down to __resident_end, over the load code, and ends the program with return code 0
// keeping `paragraphs` paragraphs from its PSP on. A program with nothing to move ends with
// dos_keep_resident (frame/dos.h) instead.
[[noreturn]] void resident_move_and_keep(const void* from, uint16_t length, uint16_t paragraphs);

// The end of the resident part (resident.ld): what a load keeps begins at the PSP and ends here,
// or behind the data moved here.
extern uint8_t __resident_end[];
// The resident part's scratch data in the PSP's free bytes, which the load clears.
extern uint8_t __psp_scratch_start[];
extern uint8_t __psp_scratch_end[];
}

#endif
