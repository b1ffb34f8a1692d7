// The register record of the interrupt entries (resident/entry.S) as the assembly addresses it.
// It is frame/platform/machine.h's cpu_regs: resident/resident.h checks each offset against it.
// Plain macros, because the assembler reads this file too.
#ifndef RESIDENT_ENTRY_RECORD_H
#define RESIDENT_ENTRY_RECORD_H

#define RESIDENT_RECORD_AX 0
#define RESIDENT_RECORD_BX 2
#define RESIDENT_RECORD_CX 4
#define RESIDENT_RECORD_DX 6
#define RESIDENT_RECORD_SI 8
#define RESIDENT_RECORD_DI 10
#define RESIDENT_RECORD_DS 12
#define RESIDENT_RECORD_ES 14
#define RESIDENT_RECORD_FLAGS 16
#define RESIDENT_RECORD_SIZE 18

#endif
