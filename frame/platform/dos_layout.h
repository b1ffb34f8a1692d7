// DOS memory layouts: program segment prefix, memory control block, EXEC parameter block.
#ifndef FRAME_PLATFORM_DOS_LAYOUT_H
#define FRAME_PLATFORM_DOS_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "frame/far.h"

constexpr uint16_t PSP_COMMAND_TAIL_CAPACITY = 127;  // text and its CR after the length byte

// The 256 bytes DOS puts in front of every program.
struct __attribute__((packed)) psp_layout {
    uint8_t int20[2];              // 00h INT 20h
    uint16_t memory_top;           // 02h first segment beyond the program's block
    uint8_t reserved_04;           // 04h
    uint8_t dos_far_call[5];       // 05h CP/M-style call into DOS
    uint32_t terminate_vector;     // 0Ah INT 22h at load time
    uint32_t break_vector;         // 0Eh INT 23h at load time
    uint32_t critical_vector;      // 12h INT 24h at load time
    uint16_t parent_segment;       // 16h PSP segment of the parent program
    uint8_t handle_table[20];      // 18h job file table
    uint16_t environment_segment;  // 2Ch
    uint32_t last_stack;           // 2Eh SS:SP at the last INT 21h
    uint16_t handle_count;         // 32h
    seg_off handle_pointer;        // 34h
    seg_off previous_psp;          // 38h
    uint8_t reserved_3c[20];       // 3Ch
    uint8_t dos_call[3];           // 50h INT 21h, RETF
    uint8_t reserved_53[9];        // 53h
    uint8_t fcb1[16];              // 5Ch first default FCB
    uint8_t fcb2[20];              // 6Ch second default FCB
    uint8_t tail_length;           // 80h command tail length (without the CR); the default DTA
    char tail[PSP_COMMAND_TAIL_CAPACITY];  // 81h command tail, ended by CR
};
static_assert(sizeof(psp_layout) == 0x100);
static_assert(offsetof(psp_layout, parent_segment) == 0x16);
static_assert(offsetof(psp_layout, environment_segment) == 0x2C);
static_assert(offsetof(psp_layout, fcb1) == 0x5C);
static_assert(offsetof(psp_layout, fcb2) == 0x6C);
static_assert(offsetof(psp_layout, tail_length) == 0x80);
static_assert(offsetof(psp_layout, tail) == 0x81);

constexpr uint16_t MCB_NAME_LENGTH = 8;
constexpr uint8_t MCB_TYPE_MEMBER = 'M';
constexpr uint8_t MCB_TYPE_LAST = 'Z';

// The paragraph in front of every DOS memory block.
struct __attribute__((packed)) mcb_layout {
    uint8_t type;                  // 00h 'M', or 'Z' for the last block
    uint16_t owner;                // 01h PSP segment of the owner, 0 when free
    uint16_t size;                 // 03h size in paragraphs, without this one
    uint8_t reserved[3];           // 05h
    char name[MCB_NAME_LENGTH];    // 08h owner name (DOS 4 and later), NUL-padded when shorter
};
static_assert(sizeof(mcb_layout) == 16);
static_assert(offsetof(mcb_layout, size) == 0x03);
static_assert(offsetof(mcb_layout, name) == 0x08);

// The command tail handed to EXEC: length, text, CR.
struct __attribute__((packed)) exec_command_tail {
    uint8_t length;                          // 00h characters before the CR
    char text[PSP_COMMAND_TAIL_CAPACITY];    // 01h text, then CR
};
static_assert(sizeof(exec_command_tail) == 0x80);

// INT 21h AX=4B00h parameter block, at ES:BX.
struct __attribute__((packed)) exec_parameter_block {
    uint16_t environment_segment;  // 00h 0: a copy of the parent's environment
    seg_off command_tail;          // 02h
    seg_off fcb1;                  // 06h
    seg_off fcb2;                  // 0Ah
};
static_assert(sizeof(exec_parameter_block) == 14);
static_assert(offsetof(exec_parameter_block, command_tail) == 0x02);
static_assert(offsetof(exec_parameter_block, fcb2) == 0x0A);

// The environment block: NUL-terminated "NAME=value" strings, an empty string, then (DOS 3
// and later) a count word and the program's full path. The strings take up to 32 KiB, so the
// path may stand behind that; the block's own size bounds every read, within one segment.
constexpr uint16_t ENVIRONMENT_LIMIT = 0xFFF0;

#endif
