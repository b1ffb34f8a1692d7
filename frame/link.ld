/* Tiny-model layout of a DOS program: one segment, image at offset 100h behind the PSP, stack last. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack size comes from the link command (--defsym=__stack_size=N); 4 KiB otherwise. */
STACK_SIZE = DEFINED(__stack_size) ? __stack_size : 4096;

SECTIONS
{
    /* DOS puts the 256-byte program segment prefix in front of the image. */
    . = 0x100;
    __image_start = .;

    .startup : { KEEP(*(.startup)) KEEP(*(.startup.constructors)) KEEP(*(.startup.main)) }
    .text : { *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __image_end = .;

    /* Not in the file: the start-up code zeroes it, because DOS leaves the previous contents. */
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }

    . = ALIGN(16);
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;

    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.gnu.linkonce.*) }
}

/* A top of 10000h would start with ESP = 10000h, outside the 64 KiB segment. */
ASSERT(__stack_top <= 0xFFF0, "program, data and stack do not fit one 64 KiB segment")
ASSERT(STACK_SIZE % 4 == 0, "stack size must be a multiple of 4")
