// PRINTDRV's INT 14h call, from the resident part and from the load: AX as given (5001h, the
// function call, or 5000h, the installation check), BX=5553h, CX=4221h, DS:DX the request block
// (regparm: its offset in EAX, the answer record's in EDX, AX in ECX); AX, BX, CX and DX of the
// answer go into the record.
    .code16

    USB_SIGNATURE_BX = 0x5553
    USB_SIGNATURE_CX = 0x4221
    USB_DRIVER_INT = 0x14

    .section .text.resident.printdrv_int14, "ax"
    .globl printdrv_int14
printdrv_int14:
    pushal
    pushw %ds
    pushw %es
    movw %dx, %di
    movw %ax, %dx
    movw %cx, %ax
    movw $USB_SIGNATURE_BX, %bx
    movw $USB_SIGNATURE_CX, %cx
    pushw %di
    pushw %ds
    int $USB_DRIVER_INT
    popw %ds
    popw %di
    movw %ax, 0(%di)
    movw %bx, 2(%di)
    movw %cx, 4(%di)
    movw %dx, 6(%di)
    popw %es
    popw %ds
    popal
    cld
    retl

    .section .note.GNU-stack, "", @progbits
