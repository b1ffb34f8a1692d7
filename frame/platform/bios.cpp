// BIOS video through INT 10h, the PC speaker through the timer ports, the INT 15h delay.
#include "frame/bios.h"

#include <stddef.h>

#include "frame/platform/bios_layout.h"
#include "frame/platform/machine.h"

namespace {

// Each BIOS wrapper starts from a zeroed register record, puts the function number in AH and its
// arguments in the other registers, then reads the answer out of the same record after the
// interrupt.
constexpr uint8_t VIDEO_INT = 0x10;
constexpr uint8_t VIDEO_SET_CURSOR = 0x02;
constexpr uint8_t VIDEO_GET_CURSOR = 0x03;
constexpr uint8_t VIDEO_READ_CHAR_ATTR = 0x08;
constexpr uint8_t VIDEO_WRITE_CHAR_ATTR = 0x09;
constexpr uint8_t VIDEO_TELETYPE = 0x0E;
constexpr uint8_t VIDEO_GET_MODE = 0x0F;
constexpr uint8_t VIDEO_ALTERNATE = 0x12;
constexpr uint8_t VIDEO_EGA_INFO = 0x10;         // BL for AH=12h; an EGA or VGA changes BL
constexpr uint8_t PAGE_0 = 0;

constexpr uint8_t SYSTEM_INT = 0x15;
constexpr uint8_t SYSTEM_WAIT = 0x86;            // AH=86h, CX:DX microseconds
constexpr uint32_t MICROSECONDS_PER_MS = 1000;

constexpr uint16_t PIT_CHANNEL_2 = 0x42;
constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint8_t PIT_CHANNEL_2_SQUARE_WAVE = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint32_t PIT_CLOCK_HZ = 1193182;
constexpr uint32_t PIT_LARGEST_DIVISOR = 0xFFFF;
constexpr uint16_t SYSTEM_CONTROL_PORT_B = 0x61;
constexpr uint8_t SPEAKER_GATE_AND_DATA = 0x03;  // bit 0 timer 2 gate, bit 1 speaker data

// Hands back the caller's own record, so a wrapper that needs one register can read it straight
// off the call.
cpu_regs& call_video(cpu_regs& r) {
    machine_int<VIDEO_INT>(r);
    return r;
}

}  // namespace

uint8_t bios_video_mode() {
    cpu_regs r{};
    r.ah = VIDEO_GET_MODE;
    return call_video(r).al;
}

// The same call as bios_video_mode: the mode comes back in AL, the column count in AH.
uint8_t bios_screen_columns() {
    cpu_regs r{};
    r.ah = VIDEO_GET_MODE;
    return call_video(r).ah;
}

int16_t bios_ega_present() {
    cpu_regs r{};
    r.ah = VIDEO_ALTERNATE;
    r.bl = VIDEO_EGA_INFO;
    return call_video(r).bl != VIDEO_EGA_INFO ? 1 : 0;
}

// Only an EGA or VGA BIOS keeps this byte, so it counts only when bios_ega_present gives 1; 24
// stands for 25 rows.
uint8_t bios_rows_minus_one() {
    return far_peek8({static_cast<uint16_t>(offsetof(bios_data_area, rows_minus_one)), BIOS_DATA_SEGMENT});
}

uint8_t bios_attribute_at_cursor() {
    cpu_regs r{};
    r.ah = VIDEO_READ_CHAR_ATTR;
    r.bh = PAGE_0;
    return call_video(r).ah;
}

void bios_get_cursor(uint8_t* row, uint8_t* column) {
    cpu_regs r{};
    r.ah = VIDEO_GET_CURSOR;
    r.bh = PAGE_0;
    call_video(r);
    *row = r.dh;
    *column = r.dl;
}

void bios_set_cursor(uint8_t row, uint8_t column) {
    cpu_regs r{};
    r.ah = VIDEO_SET_CURSOR;
    r.bh = PAGE_0;
    r.dh = row;
    r.dl = column;
    call_video(r);
}

// Leaves the cursor where it is, so the caller has to advance it; control codes are drawn as
// glyphs.
void bios_write_char_attr(uint8_t ch, uint8_t attribute) {
    cpu_regs r{};
    r.ah = VIDEO_WRITE_CHAR_ATTR;
    r.al = ch;
    r.bh = PAGE_0;
    r.bl = attribute;
    r.cx = 1;
    call_video(r);
}

// Unlike bios_write_char_attr, this moves the cursor, obeys CR, LF, backspace and bell, and
// scrolls at the bottom.
void bios_teletype(uint8_t ch) {
    cpu_regs r{};
    r.ah = VIDEO_TELETYPE;
    r.al = ch;
    r.bh = PAGE_0;
    call_video(r);
}

void speaker_on(uint16_t hertz) {
    // Zero means silence and must not reach the division below.
    if (hertz == 0) {
        speaker_off();
        return;
    }
    uint32_t divisor = PIT_CLOCK_HZ / hertz;
    // Below 19 Hz the divisor outgrows the 16-bit counter: 18 Hz gives 66287, which would be cut
    // to 751 and sound near 1589 Hz.
    if (divisor > PIT_LARGEST_DIVISOR) divisor = PIT_LARGEST_DIVISOR;
    // The control byte must come first, as it makes the channel expect the low byte, then the high
    // one; 1000 Hz gives 1193, sent as A9h, 04h.
    port_out8(PIT_CONTROL, PIT_CHANNEL_2_SQUARE_WAVE);
    port_out8(PIT_CHANNEL_2, static_cast<uint8_t>(divisor));
    port_out8(PIT_CHANNEL_2, static_cast<uint8_t>(divisor >> 8));
    // The port's other bits control other hardware, so they are read and written back unchanged.
    port_out8(SYSTEM_CONTROL_PORT_B, port_in8(SYSTEM_CONTROL_PORT_B) | SPEAKER_GATE_AND_DATA);
}

void speaker_off() {
    port_out8(SYSTEM_CONTROL_PORT_B, port_in8(SYSTEM_CONTROL_PORT_B) & ~SPEAKER_GATE_AND_DATA);
}

void bios_delay_ms(uint16_t milliseconds) {
    // Widened first, since a 16-bit product would overflow from 66 ms on; 200 ms is 200000, or CX
    // 3 and DX 0D40h.
    uint32_t microseconds = static_cast<uint32_t>(milliseconds) * MICROSECONDS_PER_MS;
    cpu_regs r{};
    r.ah = SYSTEM_WAIT;
    r.cx = static_cast<uint16_t>(microseconds >> 16);
    r.dx = static_cast<uint16_t>(microseconds);
    machine_int<SYSTEM_INT>(r);
}
