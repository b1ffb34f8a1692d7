// The BIOS data area at 0040:0000, as the BIOS, the screen and the keyboard keep it.
#ifndef PCSIM_BIOS_LAYOUT_H
#define PCSIM_BIOS_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace pcsim {

#pragma pack(push, 1)

constexpr uint16_t BDA_SEGMENT = 0x0040;

// BIOS data area at 0040:0000 (the part this machine keeps).
struct bios_data_area {
    uint16_t com_ports[4];         // 00h
    uint16_t lpt_ports[3];         // 08h
    uint16_t ebda_segment;         // 0Eh
    uint16_t equipment;            // 10h
    uint8_t reserved_12;           // 12h
    uint16_t memory_kb;            // 13h
    uint8_t reserved_15[2];        // 15h
    uint8_t keyboard_flags[2];     // 17h
    uint8_t reserved_19;           // 19h
    uint16_t key_head;             // 1Ah
    uint16_t key_tail;             // 1Ch
    uint8_t key_buffer[32];        // 1Eh
    uint8_t reserved_3e[11];       // 3Eh
    uint8_t video_mode;            // 49h
    uint16_t columns;              // 4Ah
    uint16_t page_size;            // 4Ch bytes per page
    uint16_t page_offset;          // 4Eh
    uint8_t cursor[8][2];          // 50h column, row per page
    uint16_t cursor_shape;         // 60h
    uint8_t active_page;           // 62h
    uint16_t crtc_port;            // 63h 3D4h colour, 3B4h mono
    uint8_t mode_control;          // 65h
    uint8_t palette;               // 66h
    uint8_t reserved_67[5];        // 67h
    uint32_t ticks;                // 6Ch timer ticks since midnight
    uint8_t midnight;              // 70h
    uint8_t reserved_71[0x13];     // 71h
    uint8_t rows_minus_one;        // 84h
    uint16_t char_height;          // 85h
    uint8_t ega_info;              // 87h
    uint8_t ega_switches;          // 88h
    uint8_t vga_flags;             // 89h
    uint8_t dcc_index;             // 8Ah
};
static_assert(offsetof(bios_data_area, video_mode) == 0x49);
static_assert(offsetof(bios_data_area, cursor) == 0x50);
static_assert(offsetof(bios_data_area, ticks) == 0x6C);
static_assert(offsetof(bios_data_area, rows_minus_one) == 0x84);
static_assert(sizeof(bios_data_area) == 0x8B);

#pragma pack(pop)

}  // namespace pcsim

#endif
