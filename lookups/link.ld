/* The lookups' layout: frame/link.ld without the start-up's constructor loop. A lookup runs at
   each of a report's many lookups, and every sector of its file costs the disk at each load; the
   20 bytes of the loop are what keeps each in one sector less. */
SECTIONS
{
    /* The first statement that names an input section places it: this one, before frame/link.ld's. */
    /DISCARD/ : { *(.startup.constructors) }
}
INCLUDE frame/link.ld

/* With the loop gone, a constructor would never run: none may exist. */
ASSERT(__init_array_end == __init_array_start, "a static constructor in a lookup program, which runs none")
