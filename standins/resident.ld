/* Layout of a resident stand-in: the part that stays resident comes first, behind a jump to the
   load code; the load code, its data, the buffer the description is read into and the stack
   follow and are given back to DOS when the program stays resident. */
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
        *(.bss.psp_scratch.*)
        __psp_scratch_end = .;
    }
    ASSERT(__psp_scratch_end <= 0x100, "the scratch data does not fit in the PSP's free bytes")

    . = 0x100;
    __image_start = .;

    /* Resident: entries, handlers, their state and stack (zero bytes in the file), and the few
       platform routines they call. The description is copied to __resident_end. */
    .resident : {
        KEEP(*(.standin_head))
        KEEP(*(.standin_signature))
        *_resident.dir/*(.text .text.* .rodata .rodata.* .data .data.* .bss .bss.* COMMON)
        *(.text.*far_copy_in* .text.*far_copy_out* .text.*machine_own_segment*)
        *(.text.memcpy .text.memmove .text.memset .text.memcmp)
        /* The handlers' own stack; each program gives its size as __resident_stack_size. */
        . = ALIGN(4);
        . += __resident_stack_size;
        standin_stack_top = .;
        __resident_end = .;
    }

    .startup : { KEEP(*(.startup)) }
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

    /* The rest of the segment below the stack holds the description while it is checked. */
    . = ALIGN(16);
    __load_buffer = .;
    . = 0xFFF0 - STACK_SIZE;
    __load_buffer_end = .;
    __stack_bottom = .;
    . += STACK_SIZE;
    __stack_top = .;

    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.gnu.linkonce.*) }
}

ASSERT(__stack_top <= 0xFFF0, "program, data and stack do not fit one 64 KiB segment")
ASSERT(STACK_SIZE % 4 == 0, "stack size must be a multiple of 4")
ASSERT(__resident_stack_size % 4 == 0, "the resident stack size must be a multiple of 4")
