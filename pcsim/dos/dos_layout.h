// Memory layouts DOS keeps in guest memory: MCB, PSP, EXEC block, MZ header, DTA.
#ifndef PCSIM_DOS_LAYOUT_H
#define PCSIM_DOS_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace pcsim {

constexpr uint8_t MCB_MEMBER = 'M';
constexpr uint8_t MCB_LAST = 'Z';
constexpr uint16_t MCB_OWNER_FREE = 0x0000;
constexpr uint16_t MCB_OWNER_DOS = 0x0008;   // blocks DOS keeps for itself
constexpr size_t MCB_NAME_LENGTH = 8;

#pragma pack(push, 1)

// Memory control block: the paragraph just before every block.
struct mcb {
    uint8_t kind;                  // 00h 'M' member, 'Z' last
    uint16_t owner;                // 01h PSP segment of the owner, 0 = free
    uint16_t size;                 // 03h block size in paragraphs, header excluded
    uint8_t reserved[3];           // 05h
    char name[MCB_NAME_LENGTH];    // 08h owner's file name without extension (DOS 4+)
};
static_assert(sizeof(mcb) == 16);
static_assert(offsetof(mcb, name) == 0x08);

constexpr size_t JFT_SIZE = 20;
constexpr uint8_t JFT_CLOSED = 0xFF;
constexpr size_t TAIL_CAPACITY = 127;    // bytes 81h-FFh: text and its CR

// Program segment prefix.
struct psp {
    uint8_t int20[2];              // 00h CD 20: INT 20h
    uint16_t memory_top;           // 02h first segment past the program's block
    uint8_t reserved_04;           // 04h
    uint8_t cpm_call[5];           // 05h far call to the CP/M-style dispatcher
    uint32_t terminate_vector;     // 0Ah INT 22h at start: where the parent resumes
    uint32_t break_vector;         // 0Eh INT 23h at start
    uint32_t error_vector;         // 12h INT 24h at start
    uint16_t parent;               // 16h parent's PSP segment
    uint8_t jft[JFT_SIZE];         // 18h job file table: handle -> system file number
    uint16_t environment;          // 2Ch environment segment
    uint32_t saved_stack;          // 2Eh SS:SP at the last INT 21h (kept while a child runs)
    uint16_t jft_size;             // 32h
    uint32_t jft_pointer;          // 34h far pointer to the JFT
    uint32_t previous_psp;         // 38h
    uint8_t reserved_3c[4];        // 3Ch
    uint16_t dos_version;          // 40h version SETVER reports for this program
    uint8_t reserved_42[14];       // 42h
    uint8_t dos_call[3];           // 50h CD 21 CB: INT 21h, RETF
    uint8_t reserved_53[9];        // 53h
    uint8_t fcb1[16];              // 5Ch first FCB from the command tail
    uint8_t fcb2[20];              // 6Ch second FCB
    uint8_t tail_length;           // 80h length of the command tail (without CR); also the default DTA
    char tail[TAIL_CAPACITY];      // 81h tail text, then CR
};
static_assert(sizeof(psp) == 256);
static_assert(offsetof(psp, parent) == 0x16);
static_assert(offsetof(psp, environment) == 0x2C);
static_assert(offsetof(psp, saved_stack) == 0x2E);
static_assert(offsetof(psp, dos_call) == 0x50);
static_assert(offsetof(psp, fcb1) == 0x5C);
static_assert(offsetof(psp, fcb2) == 0x6C);
static_assert(offsetof(psp, tail_length) == 0x80);

constexpr uint16_t PSP_PARAGRAPHS = sizeof(psp) / 16;
constexpr uint16_t COM_ENTRY = 0x100;

// AX=4B00h parameter block at ES:BX.
struct exec_block {
    uint16_t environment;          // 00h environment segment, 0 = copy of the parent's
    uint16_t tail_off;             // 02h command tail (length byte, text, CR)
    uint16_t tail_seg;             // 04h
    uint16_t fcb1_off;             // 06h
    uint16_t fcb1_seg;             // 08h
    uint16_t fcb2_off;             // 0Ah
    uint16_t fcb2_seg;             // 0Ch
};
static_assert(sizeof(exec_block) == 14);

constexpr uint16_t MZ_SIGNATURE = 0x5A4D;  // "MZ"
constexpr uint16_t ZM_SIGNATURE = 0x4D5A;  // "ZM", also accepted by DOS

// EXE header.
struct mz_header {
    uint16_t signature;            // 00h "MZ"
    uint16_t last_page_bytes;      // 02h bytes used in the last 512-byte page, 0 = all
    uint16_t pages;                // 04h 512-byte pages in the file, header included
    uint16_t relocations;          // 06h relocation entries
    uint16_t header_paragraphs;    // 08h
    uint16_t min_alloc;            // 0Ah paragraphs needed beyond the image
    uint16_t max_alloc;            // 0Ch paragraphs wanted beyond the image
    uint16_t ss;                   // 0Eh relative to the load segment
    uint16_t sp;                   // 10h
    uint16_t checksum;             // 12h
    uint16_t ip;                   // 14h
    uint16_t cs;                   // 16h relative to the load segment
    uint16_t relocation_offset;    // 18h file offset of the relocation table
    uint16_t overlay;              // 1Ah
};
static_assert(sizeof(mz_header) == 28);

// Disk transfer area as AH=4Eh/4Fh fill it.
struct find_dta {
    uint8_t drive;                 // 00h search drive, 1 = A:
    char pattern[11];              // 01h search name, blank-padded 8.3
    uint8_t search_attributes;     // 0Ch
    uint16_t entry;                // 0Dh next directory entry to look at
    uint8_t reserved[4];           // 0Fh
    uint8_t sentinel;              // 13h
    uint8_t reserved_14;           // 14h
    uint8_t attribute;             // 15h attribute of the match
    uint16_t time;                 // 16h
    uint16_t date;                 // 18h
    uint32_t size;                 // 1Ah
    char name[13];                 // 1Eh "NAME.EXT", NUL-terminated
};
static_assert(sizeof(find_dta) == 43);
static_assert(offsetof(find_dta, attribute) == 0x15);
static_assert(offsetof(find_dta, size) == 0x1A);
static_assert(offsetof(find_dta, name) == 0x1E);

#pragma pack(pop)

}  // namespace pcsim

#endif
