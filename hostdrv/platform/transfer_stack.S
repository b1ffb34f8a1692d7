// The kit's entry calls resident_dispatch on the kit's small resident stack; HOSTDRV's runs the
// call (hostdrv_serve, platform/resident_glue.cpp) on the transfers' stack, which the load places
// beside the frame list (platform/main.cpp): a transfer goes deep, and the PC's interrupts come in
// on that stack while it polls. Interrupts are off again before the kit's stack is back.
    .code16

// resident_call resident_dispatch(uint8_t vector): gives hostdrv_serve's AL.
    .section .text.resident.resident_dispatch, "ax"
    .globl resident_dispatch
resident_dispatch:
    movl %esp, %ecx
    movzwl transfer_stack_top, %esp
    pushl %ecx
    calll hostdrv_serve
    cli
    popl %esp
    retl

    .section .note.GNU-stack, "", @progbits
