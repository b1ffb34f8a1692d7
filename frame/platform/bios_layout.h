// The BIOS data area at 0040:0000, as far as the programs read it.
#ifndef FRAME_PLATFORM_BIOS_LAYOUT_H
#define FRAME_PLATFORM_BIOS_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;

struct __attribute__((packed)) bios_data_area {
    uint16_t serial_ports[4];      // 00h
    uint16_t parallel_ports[3];    // 08h
    uint16_t ebda_segment;         // 0Eh
    uint16_t equipment;            // 10h
    uint8_t reserved_12[0x37];     // 12h keyboard, diskette
    uint8_t video_mode;            // 49h
    uint16_t columns;              // 4Ah
    uint16_t page_size;            // 4Ch
    uint16_t page_offset;          // 4Eh
    uint16_t cursor[8];            // 50h column, row per page
    uint16_t cursor_shape;         // 60h
    uint8_t active_page;           // 62h
    uint16_t crtc_port;            // 63h
    uint8_t reserved_65[7];        // 65h
    uint32_t timer_ticks;          // 6Ch ticks since midnight, 18.2 per second
    uint8_t reserved_70[0x14];     // 70h
    uint8_t rows_minus_one;        // 84h EGA/VGA: text rows - 1
    uint16_t character_height;     // 85h
};
static_assert(offsetof(bios_data_area, video_mode) == 0x49);
static_assert(offsetof(bios_data_area, cursor) == 0x50);
static_assert(offsetof(bios_data_area, timer_ticks) == 0x6C);
static_assert(offsetof(bios_data_area, rows_minus_one) == 0x84);
static_assert(sizeof(bios_data_area) == 0x87);

#endif
