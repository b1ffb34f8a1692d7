// The resident stand-ins' machine seam: interrupt entries, the pass-on to the previous handler,
// a DOS call from resident code, and the last step of the load that keeps the program resident.
//
// An entry saves every register into the record `standin_regs` (the layout of frame/machine.h's
// cpu_regs), switches to the stand-in's own stack with DS = ES = SS = its own segment, and calls
// `standin_dispatch(vector)`. When that gives 0 the call is not the stand-in's: every register and
// FLAGS are put back as they came and the entry jumps far to the handler that was there before.
// Otherwise AX-DI, DS and ES come back from the record, and the carry flag of the record goes
// into the FLAGS that IRET restores (every other flag stays the caller's).
//
// Only 4 bytes of the caller's stack are used, and only for a moment. A call that arrives while
// the stand-in is busy (its own DOS call reaching its own INT 21h entry) is passed on at once.
    .code16

    RECORD_AX = 0
    RECORD_BX = 2
    RECORD_CX = 4
    RECORD_DX = 6
    RECORD_SI = 8
    RECORD_DI = 10
    RECORD_DS = 12
    RECORD_ES = 14
    RECORD_FLAGS = 16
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
    DOS_KEEP_RESIDENT = 0x3100

// The first bytes of the image: a jump over the resident part to the load code.
    .section .standin_head, "ax"
    jmp _start

// A word of the record into the saved register that POPAL or a segment pop restores.
.macro from_record field, slot
    movw standin_regs+RECORD_\field, %ax
    movw %ax, SAVED_\slot(%esp)
.endm

// Every register as saved, the caller's stack, and the stand-in free for the next call.
.macro back_to_caller
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    cli
    movw %cs:standin_caller_ss, %ss
    movl %cs:standin_caller_esp, %esp
    movb $0, %cs:standin_busy
.endm

    .section .text.standin_common, "ax"
    .globl standin_common
standin_common:
    movb $1, %cs:standin_busy
    movw %ss, %cs:standin_caller_ss
    movl %esp, %cs:standin_caller_esp
    pushw %cs
    popw %ss                        // the next instruction runs before any interrupt
    movl $standin_stack_top, %esp   // resident.ld: the end of the resident part's own stack
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ax, %cs:standin_regs+RECORD_AX
    movw %bx, %cs:standin_regs+RECORD_BX
    movw %cx, %cs:standin_regs+RECORD_CX
    movw %dx, %cs:standin_regs+RECORD_DX
    movw %si, %cs:standin_regs+RECORD_SI
    movw %di, %cs:standin_regs+RECORD_DI
    movw %ds, %cs:standin_regs+RECORD_DS
    movw %es, %cs:standin_regs+RECORD_ES
    movw %cs:standin_entry_flags, %ax
    movw %ax, %cs:standin_regs+RECORD_FLAGS
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movzbl standin_vector, %eax
    calll standin_dispatch
    movzwl %sp, %esp
    testl %eax, %eax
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
    movw standin_caller_ss, %fs
    movw standin_caller_esp, %bx
    movw %fs:IRET_FLAGS(%bx), %ax
    andw $~FLAG_CARRY, %ax
    movw standin_regs+RECORD_FLAGS, %dx
    andw $FLAG_CARRY, %dx
    orw %dx, %ax
    movw %ax, %fs:IRET_FLAGS(%bx)
    back_to_caller
    iretw

    // Not ours: everything as it came, then on to the previous handler.
2:
    movw standin_pass_slot, %bx
    movl (%bx), %eax
    movl %eax, standin_pass_target
    back_to_caller
    pushw %cs:standin_regs+RECORD_FLAGS
    popfw
    ljmpw *%cs:standin_pass_target

// One entry per hooked vector. `standin_old_NN` holds the previous handler (offset, segment),
// filled by the load before the vector is set.
.macro standin_entry vector
    .section .text.standin_entry_\vector, "ax"
    .globl standin_entry_\vector
    .globl standin_old_\vector
standin_entry_\vector:
    pushfw
    popw %cs:standin_entry_flags
    cmpb $0, %cs:standin_busy
    jne 1f
    movb $0x\vector, %cs:standin_vector
    movw $standin_old_\vector, %cs:standin_pass_slot
    jmp standin_common
1:
    pushw %cs:standin_entry_flags
    popfw
    ljmpw *%cs:standin_old_\vector
    .balign 2
standin_old_\vector:
    .long 0
.endm

    standin_entry 14
    standin_entry 17
    standin_entry 21

// cpu_regs* in EAX (regparm): INT 21h with AX, BX, CX, DX and DS from the record; AX, BX, CX, DX
// and FLAGS come back into it. Reached from resident code while the stand-in is busy, so its own
// INT 21h entry passes the call straight on.
    .section .text.standin_dos_call, "ax"
    .globl standin_dos_call
standin_dos_call:
    pushal
    pushw %ds
    movl %eax, %esi
    movw RECORD_AX(%si), %ax
    movw RECORD_BX(%si), %bx
    movw RECORD_CX(%si), %cx
    movw RECORD_DX(%si), %dx
    pushw %si
    movw RECORD_DS(%si), %ds
    int $DOS_INT
    popw %si
    pushfw
    movw %ss, %bp                   // tiny model: SS is the own segment
    movw %bp, %ds
    popw RECORD_FLAGS(%si)
    movw %ax, RECORD_AX(%si)
    movw %bx, RECORD_BX(%si)
    movw %cx, RECORD_CX(%si)
    movw %dx, RECORD_DX(%si)
    popw %ds
    popal
    cld
    retl

// Copies ECX bytes from EAX to EDX (regparm: the description, down onto the end of the resident
// part, over the load code) and keeps `standin_resident_paragraphs` paragraphs resident. It lives
// in the resident part because the copy overwrites the code that called it; it does not return.
    .section .text.standin_stay_resident, "ax"
    .globl standin_stay_resident
standin_stay_resident:
    movw %ax, %si
    movw %dx, %di
    rep movsb
    movw standin_resident_paragraphs, %dx
    movw $DOS_KEEP_RESIDENT, %ax
    int $DOS_INT

// The entries' state lies in the PSP's free second half (resident.ld), which the load clears.
    .section .bss.psp_scratch.entry_state, "aw", @nobits
    .balign 4
    .globl standin_regs
standin_regs:
    .skip 18
    .globl standin_resident_paragraphs
standin_resident_paragraphs:
    .skip 2
standin_caller_esp:
    .skip 4
standin_caller_ss:
    .skip 2
standin_entry_flags:
    .skip 2
standin_pass_slot:
    .skip 2
standin_pass_target:
    .skip 4
standin_busy:
    .skip 1
standin_vector:
    .skip 1

    .section .note.GNU-stack, "", @progbits
