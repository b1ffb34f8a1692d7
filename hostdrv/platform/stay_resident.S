// The last step of the load: the placed data moved to its place, the frame list whose entries all lead to the transfers' queue head, each controller stopped, given
// the list and started again,
// then INT 21h AX=3100h. Every wait is bounded.
    .code16

    HANDOVER_FRAMES_PHYSICAL = 0
    HANDOVER_FRAMES = 4
    HANDOVER_PARAGRAPHS = 6
    HANDOVER_COUNT = 8
    HANDOVER_IO_BASES = 10
    HANDOVER_FRAME_ENTRY = 26
    HANDOVER_DATA_FROM = 30
    HANDOVER_DATA_TO = 32
    HANDOVER_DATA_BYTES = 34
    FRAMES = 1024
    USBCMD = 0
    USBSTS = 2
    FRNUM = 6
    FRBASEADD = 8
    CMD_RUN_CONFIGURED_64 = 0x00C1
    STS_HALTED = 0x0020
    STS_ALL = 0x003F
    HALT_READS_MAX = 20000
    DOS_INT = 0x21
    DOS_KEEP_RESIDENT = 0x3100

// It runs from the load's data, which lies above everything it writes (platform/main.cpp checks
// it), so that it need not stay resident; nothing runs it again once DOS has the memory back.
    .section .data.hostdrv_stay_resident, "awx"
    .globl hostdrv_stay_resident
hostdrv_stay_resident:
    movw %ax, %si
    // The placed data first, down from the load's copy above its place.
    pushw %si
    movw HANDOVER_DATA_BYTES(%si), %cx
    movw HANDOVER_DATA_TO(%si), %di
    movw HANDOVER_DATA_FROM(%si), %si
    cld
    rep movsb
    popw %si
    movw HANDOVER_FRAMES(%si), %di
    movl HANDOVER_FRAME_ENTRY(%si), %eax
    movw $FRAMES, %cx
    rep stosl
    movw HANDOVER_COUNT(%si), %cx
    leaw HANDOVER_IO_BASES(%si), %bx
1:
    jcxz 4f
    movw (%bx), %dx                 // USBCMD: stop
    xorw %ax, %ax
    outw %ax, %dx
    addw $USBSTS, %dx
    movw $HALT_READS_MAX, %di
2:
    inw %dx, %ax
    testw $STS_HALTED, %ax
    jnz 3f
    decw %di
    jnz 2b
3:
    movw (%bx), %dx
    addw $FRBASEADD, %dx
    movl HANDOVER_FRAMES_PHYSICAL(%si), %eax
    outl %eax, %dx
    movw (%bx), %dx
    addw $FRNUM, %dx
    xorw %ax, %ax
    outw %ax, %dx
    movw (%bx), %dx
    addw $USBSTS, %dx
    movw $STS_ALL, %ax
    outw %ax, %dx
    movw (%bx), %dx
    movw $CMD_RUN_CONFIGURED_64, %ax
    outw %ax, %dx
    addw $2, %bx
    decw %cx
    jmp 1b
4:
    movw HANDOVER_PARAGRAPHS(%si), %dx
    movw $DOS_KEEP_RESIDENT, %ax
    int $DOS_INT

// Ctrl-C and Ctrl-Break while the load runs (INT 23h): ignored, since a load ended midway would
// leave a controller reading its schedule in memory DOS gives to the next program. DOS puts the
// caller's INT 23h back when the program ends, resident or not.
    .section .text.hostdrv_ignore_break, "ax"
    .globl hostdrv_ignore_break
hostdrv_ignore_break:
    iretw

    .section .note.GNU-stack, "", @progbits
