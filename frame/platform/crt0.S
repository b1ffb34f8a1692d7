// Start-up of every DOS program: segments, stack, cleared data, constructors, main, exit.
    .code16

    DOS_INT = 0x21
    DOS_TERMINATE = 0x4C

    .section .startup, "ax"
    .globl _start
_start:
    // Tiny model: DS, ES and SS all equal CS, which is the PSP segment for an EXE and a COM alike.
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    // The instruction after a load of SS runs with interrupts held off; a 32-bit move also
    // clears ESP's upper half, which compiled code relies on when it addresses through ESP.
    movl $__stack_top, %esp
    cld

    // DOS does not clear memory: .bss would hold whatever ran there before.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    // Constructors, in a section of their own that the linker script places right here: a
    // program whose script leaves it out (lookups/link.ld) goes on to main. Compiled code is
    // 32-bit-call code16gcc, so calls push a 4-byte return address.
    .section .startup.constructors, "ax"
    movw $__init_array_start, %si
1:
    cmpw $__init_array_end, %si
    jae 2f
    movl (%si), %eax
    calll *%eax
    addw $4, %si
    jmp 1b
2:

    .section .startup.main, "ax"
    calll main
    // AL holds main's return code.
    movb $DOS_TERMINATE, %ah
    int $DOS_INT

    .section .note.GNU-stack, "", @progbits
