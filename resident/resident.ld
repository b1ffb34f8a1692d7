/* Layout of a resident program: the part that stays resident comes first, behind a jump to the
   load code; the load code, its data and its stack follow and are given back to DOS when the
   program stays resident. What stays is what lies in the named sections of
   frame/platform/sections.h: .text.resident, .rodata.resident, .data.resident, .bss.resident
   and .text.resident.* (the platform routines resident code calls, and resident/entry.S). */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = DEFINED(__stack_size) ? __stack_size : 4096;

SECTIONS
{
    /* Behind what DOS keeps in a PSP, its FCBs and command tail are free once the program stays
       resident: the resident part's scratch data lives there (cleared by the load, not in the file). */
    . = 0x5C;
    .psp_scratch (NOLOAD) : {
        __psp_scratch_start = .;
        *(.bss.psp_scratch .bss.psp_scratch.*)
        __psp_scratch_end = .;
    }
    ASSERT(__psp_scratch_end <= 0x100, "the scratch data does not fit in the PSP's free bytes")

    . = 0x100;
    __image_start = .;

    /* Resident: the jump to the load code, the program's signature, entries, handlers, their state
       and their own stack. The cleared data and the stack are zero bytes in the file. */
    .resident : {
        KEEP(*(.resident.head))
        KEEP(*(.resident.signature))
        *(.text.resident .text.resident.*)
        *(.rodata.resident)
        *(.data.resident)
        *(.bss.resident)
        /* The handlers' own stack; each program gives its size (add_resident_program's RESIDENT_STACK). */
        . = ALIGN(4);
        . += __resident_stack_size;
        __resident_stack_top = .;
        __resident_end = .;
    }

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

ASSERT(__stack_top <= 0xFFF0, "program, data and stack do not fit one 64 KiB segment")
ASSERT(STACK_SIZE % 4 == 0, "stack size must be a multiple of 4")
ASSERT(__resident_stack_size % 4 == 0, "the resident stack size must be a multiple of 4")
