// The resident-program kit's machine seam: the interrupt entries, the pass-on to the previous
// handler, a DOS call from resident code, and the last step of a load that moves data behind
// the resident part before it keeps it.
//
// An entry saves every register into the record `resident_regs` (cpu_regs, whose offsets
// resident/entry_record.h gives and resident/resident.h checks), switches to the program's
// resident stack with DS = ES = SS = its own segment, and calls `resident_dispatch(vector)`. When
// that passes the call on, every register and FLAGS are put back as they came and the entry jumps
// far to the handler that was there before. Otherwise AX-DI, DS and ES come back from the record,
// and the carry flag of the record goes into the FLAGS that IRET restores (every other flag stays
// the caller's).
//
// Only 4 bytes of the caller's stack are used, and only for a moment. A call that arrives while
// the program is busy (its own DOS call reaching its own INT 21h entry) is passed on at once.
#include "resident/entry_record.h"

    .code16

    // The record's fields by name, for the macros below (which the preprocessor does not see into).
    RECORD_AX = RESIDENT_RECORD_AX
    RECORD_BX = RESIDENT_RECORD_BX
    RECORD_CX = RESIDENT_RECORD_CX
    RECORD_DX = RESIDENT_RECORD_DX
    RECORD_SI = RESIDENT_RECORD_SI
    RECORD_DI = RESIDENT_RECORD_DI
    RECORD_DS = RESIDENT_RECORD_DS
    RECORD_ES = RESIDENT_RECORD_ES
    FLAG_CARRY = 0x0001
    IRET_FLAGS = 4                  // IP, CS, FLAGS on the caller's stack
    // Behind the four segment registers, PUSHAL leaves EDI, ESI, EBP, ESP, EBX, EDX, ECX, EAX.
    SAVED_GS = 0
    SAVED_FS = 2
    SAVED_ES = 4
    SAVED_DS = 6
    SAVED_EDI = 8
    SAVED_ESI = 12
    SAVED_EBX = 24
    SAVED_EDX = 28
    SAVED_ECX = 32
    SAVED_EAX = 36
    DOS_INT = 0x21
    DOS_KEEP_RESIDENT = 0x3100      // AH=31h, return code 0

// The first bytes of the image: a jump over the resident part to the load code.
    .section .resident.head, "ax"
    jmp _start

// A word of the record into the saved register that POPAL or a segment pop restores.
.macro from_record field, slot
    movw resident_regs+RECORD_\field, %ax
    movw %ax, SAVED_\slot(%esp)
.endm

// Every register as saved, the caller's stack, and the program free for the next call.
.macro back_to_caller
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    cli
    movw %cs:resident_caller_ss, %ss
    movl %cs:resident_caller_esp, %esp
    movb $0, %cs:resident_busy
.endm

    .section .text.resident.common, "ax"
resident_common:
    movb $1, %cs:resident_busy
    movw %ss, %cs:resident_caller_ss
    movl %esp, %cs:resident_caller_esp
    pushw %cs
    popw %ss                        // the next instruction runs before any interrupt
    movl $__resident_stack_top, %esp
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ax, %cs:resident_regs+RESIDENT_RECORD_AX
    movw %bx, %cs:resident_regs+RESIDENT_RECORD_BX
    movw %cx, %cs:resident_regs+RESIDENT_RECORD_CX
    movw %dx, %cs:resident_regs+RESIDENT_RECORD_DX
    movw %si, %cs:resident_regs+RESIDENT_RECORD_SI
    movw %di, %cs:resident_regs+RESIDENT_RECORD_DI
    movw %ds, %cs:resident_regs+RESIDENT_RECORD_DS
    movw %es, %cs:resident_regs+RESIDENT_RECORD_ES
    movw %cs:resident_entry_flags, %ax
    movw %ax, %cs:resident_regs+RESIDENT_RECORD_FLAGS
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movzbl resident_vector, %eax
    calll resident_dispatch
    movzwl %sp, %esp
    testb %al, %al                  // resident_call_passed_on is 0
    jz 2f

    // Served: the record's registers go where POPAL and the segment pops take them from.
    from_record AX, EAX
    from_record BX, EBX
    from_record CX, ECX
    from_record DX, EDX
    from_record SI, ESI
    from_record DI, EDI
    from_record DS, DS
    from_record ES, ES
    movw resident_caller_ss, %fs
    movw resident_caller_esp, %bx
    movw %fs:IRET_FLAGS(%bx), %ax
    andw $~FLAG_CARRY, %ax
    movw resident_regs+RESIDENT_RECORD_FLAGS, %dx
    andw $FLAG_CARRY, %dx
    orw %dx, %ax
    movw %ax, %fs:IRET_FLAGS(%bx)
    back_to_caller
    iretw

    // Not its own: everything as it came, then on to the previous handler.
2:
    movw resident_pass_slot, %bx
    movl (%bx), %eax
    movl %eax, resident_pass_target
    back_to_caller
    pushw %cs:resident_regs+RESIDENT_RECORD_FLAGS
    popfw
    ljmpw *%cs:resident_pass_target

// One entry per vector a program may hook; the link keeps only those its load names.
// `resident_old_NN` holds the previous handler (offset, segment), filled by the load before the
// vector is set.
.macro resident_entry vector
    .section .text.resident.entry_\vector, "ax"
    .globl resident_entry_\vector
    .globl resident_old_\vector
resident_entry_\vector:
    pushfw
    popw %cs:resident_entry_flags
    cmpb $0, %cs:resident_busy
    jne 1f
    movb $0x\vector, %cs:resident_vector
    movw $resident_old_\vector, %cs:resident_pass_slot
    jmp resident_common
1:
    pushw %cs:resident_entry_flags
    popfw
    ljmpw *%cs:resident_old_\vector
    .balign 2
resident_old_\vector:
    .long 0
.endm

    resident_entry 14
    resident_entry 17
    resident_entry 21

// cpu_regs* in EAX (regparm): INT 21h with AX, BX, CX, DX and DS from the record; AX, BX, CX, DX
// and FLAGS come back into it. Reached from resident code while the program is busy, so its own
// INT 21h entry passes the call straight on.
    .section .text.resident.dos_call, "ax"
    .globl resident_dos_call
resident_dos_call:
    pushal
    pushw %ds
    movl %eax, %esi
    movw RESIDENT_RECORD_AX(%si), %ax
    movw RESIDENT_RECORD_BX(%si), %bx
    movw RESIDENT_RECORD_CX(%si), %cx
    movw RESIDENT_RECORD_DX(%si), %dx
    pushw %si
    movw RESIDENT_RECORD_DS(%si), %ds
    int $DOS_INT
    popw %si
    pushfw
    movw %ss, %bp                   // tiny model: SS is the own segment
    movw %bp, %ds
    popw RESIDENT_RECORD_FLAGS(%si)
    movw %ax, RESIDENT_RECORD_AX(%si)
    movw %bx, RESIDENT_RECORD_BX(%si)
    movw %cx, RESIDENT_RECORD_CX(%si)
    movw %dx, RESIDENT_RECORD_DX(%si)
    popw %ds
    popal
    cld
    retl

// Moves `length` bytes from `from` down onto the end of the resident part, over the load code,
// and keeps `paragraphs` paragraphs resident (regparm: EAX, EDX, ECX). It lives in the resident
// part because the move overwrites the code that called it; it does not return.
    .section .text.resident.move_and_keep, "ax"
    .globl resident_move_and_keep
resident_move_and_keep:
    movw %ax, %si
    movw $__resident_end, %di
    xchgw %cx, %dx                  // CX the length, DX the paragraphs
    rep movsb
    movw $DOS_KEEP_RESIDENT, %ax
    int $DOS_INT

// The entries' state lies in the PSP's free second half (resident.ld), which the load clears.
    .section .bss.psp_scratch.entry_state, "aw", @nobits
    .balign 4
    .globl resident_regs
resident_regs:
    .skip RESIDENT_RECORD_SIZE
resident_caller_esp:
    .skip 4
resident_caller_ss:
    .skip 2
resident_entry_flags:
    .skip 2
resident_pass_slot:
    .skip 2
resident_pass_target:
    .skip 4
resident_busy:
    .skip 1
resident_vector:
    .skip 1

    .section .note.GNU-stack, "", @progbits
