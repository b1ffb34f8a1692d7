// LAUNCH's timer tick hook (INT 1Ch): counts the ticks since it was hooked and places each key of
// key_timer_entries whose tick has come in the BIOS keyboard buffer (INT 16h AH=05h), then goes on
// to the handler that was there before. Entries: due tick, then CH scan code and CL character.
    .code16

    .section .text.key_timer_entry, "ax"
    .globl key_timer_entry
key_timer_entry:
    pushw %ax
    pushw %cx
    pushw %si
    incw %cs:key_timer_ticks
1:
    movw %cs:key_timer_next, %si
    cmpw %cs:key_timer_count, %si
    jae 2f
    shlw $2, %si
    movw %cs:key_timer_entries(%si), %ax
    cmpw %cs:key_timer_ticks, %ax
    ja 2f
    movw %cs:key_timer_entries+2(%si), %cx
    movb $0x05, %ah
    int $0x16
    incw %cs:key_timer_next
    jmp 1b
2:
    popw %si
    popw %cx
    popw %ax
    ljmpw *%cs:key_timer_chain

    .section .note.GNU-stack, "", @progbits
