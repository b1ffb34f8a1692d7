"""The USB printer driver's figure for make bench: what PRINTDRV.COM keeps resident (its PSP, code,
port records and stack, up to __resident_end, rounded up to paragraphs as it asks DOS to keep it),
against its budget."""
import os

from bench_hostdrv import against, resident_end

RESIDENT_BUDGET = 6144
PARAGRAPH = 16


def show_printdrv(build):
    print("\nUSB printer driver PRINTDRV.COM")
    end = resident_end(os.path.join(build, "printdrv", "PRINTDRV.elf"))
    if end is None:
        print("  not built")
        return
    kept = (end + PARAGRAPH - 1) // PARAGRAPH * PARAGRAPH
    print(f"  resident (PSP, code, nine port records, stack)  {kept} bytes{against(kept, RESIDENT_BUDGET)}")
