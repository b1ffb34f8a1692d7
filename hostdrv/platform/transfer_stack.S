// A served INT 14h call runs on the transfers' stack, which the load places beside the frame list
// (platform/main.cpp), rather than on the kit's small resident stack: a transfer goes deep, and
// the PC's interrupts come in on that stack while it polls. Interrupts are off again before the
// kit's stack is back.
    .code16

// uint8_t hostdrv_call_on_stack(uint16_t top, uint8_t (*function)()): EAX = top, EDX = function
// (regparm); gives the function's AL.
    .section .text.resident.hostdrv_call_on_stack, "ax"
    .globl hostdrv_call_on_stack
hostdrv_call_on_stack:
    movl %esp, %ecx
    movzwl %ax, %esp
    pushl %ecx
    calll *%edx
    cli
    popl %esp
    retl

    .section .note.GNU-stack, "", @progbits
