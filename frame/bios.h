// Named BIOS services: video, the PC speaker and the millisecond delay.
#ifndef FRAME_BIOS_H
#define FRAME_BIOS_H

#include <stdint.h>

constexpr uint8_t VIDEO_MODE_MONO = 7;
constexpr uint8_t VIDEO_MODE_COLOUR_TEXT = 3;

// INT 10h AH=0Fh: the current video mode (AL).
uint8_t bios_video_mode();
// INT 10h AH=0Fh: the number of character columns (AH).
uint8_t bios_screen_columns();
// INT 10h AH=12h BL=10h: 1 when an EGA or VGA answers.
int16_t bios_ega_present();
// The BIOS data area's row count byte at 0040:0084 (rows minus one).
uint8_t bios_rows_minus_one();
// INT 10h AH=08h, page 0: the attribute of the cell under the cursor.
uint8_t bios_attribute_at_cursor();
// INT 10h AH=03h / AH=02h, page 0.
void bios_get_cursor(uint8_t* row, uint8_t* column);
void bios_set_cursor(uint8_t row, uint8_t column);
// INT 10h AH=09h, page 0, count 1: character and attribute at the cursor; the cursor stays.
void bios_write_char_attr(uint8_t ch, uint8_t attribute);
// INT 10h AH=0Eh: teletype output (moves the cursor, scrolls at the bottom).
void bios_teletype(uint8_t ch);
// PIT channel 2 at `hertz` through ports 42h/43h, gate and speaker on through port 61h.
void speaker_on(uint16_t hertz);
void speaker_off();
// INT 15h AH=86h: waits `milliseconds`.
void bios_delay_ms(uint16_t milliseconds);

#endif
