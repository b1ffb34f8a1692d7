// INT 10h: text modes 3 and 7, cursor, characters with attributes, teletype, scrolling, EGA/VGA information.
#include "pcsim/bios/bios.h"

namespace pcsim {

namespace {
constexpr uint16_t CRTC_COLOUR = 0x3D4;
constexpr uint16_t CRTC_MONO = 0x3B4;
constexpr uint16_t CURSOR_SHAPE_COLOUR = 0x0607;
constexpr uint16_t CURSOR_SHAPE_MONO = 0x0B0C;
constexpr uint16_t EQUIPMENT_VIDEO_MASK = 0x0030;
constexpr uint16_t EQUIPMENT_COLOUR_80 = 0x0020;
constexpr uint16_t EQUIPMENT_MONO = 0x0030;
constexpr uint8_t EGA_INFO_VGA = 0x60;         // 0040:0087 as a VGA BIOS leaves it: 256K, active
constexpr uint8_t VGA_FLAGS_400_LINES = 0x11;
constexpr uint8_t EGA_MEMORY_256K = 0x03;
constexpr uint8_t DISPLAY_VGA_COLOUR = 0x08;
constexpr uint8_t DISPLAY_VGA_MONO = 0x07;
constexpr uint8_t FUNCTION_SUPPORTED = 0x1A;
constexpr uint8_t MODE_KEEP_MEMORY = 0x80;     // AH=00h: set the mode without clearing text memory
constexpr uint8_t BEL = 0x07;
constexpr uint16_t BELL_DIVISOR = 1331;                  // 896 Hz
constexpr uint64_t BELL_US = 31ull * 1000000ull / 64;    // 31/64 s, the BIOS's count of 1/64 s
constexpr uint8_t PIT_CHANNEL2_SQUARE_WAVE = 0xB6;
constexpr uint8_t SPEAKER_GATE_AND_DATA = 0x03;

// The BIOS bell: channel 2 at 896 Hz, the gate open for about half a second of busy waiting, then port 61h
// as it was.
void bell(machine& m) {
    const uint8_t saved = m.beeper.read_control();
    m.beeper.write(PIT_CONTROL_PORT, PIT_CHANNEL2_SQUARE_WAVE, m.clock_us(), m.trace_);
    m.beeper.write(PIT_CHANNEL2_PORT, static_cast<uint8_t>(BELL_DIVISOR), m.clock_us(), m.trace_);
    m.beeper.write(PIT_CHANNEL2_PORT, static_cast<uint8_t>(BELL_DIVISOR >> 8), m.clock_us(), m.trace_);
    m.beeper.write(SYSTEM_CONTROL_PORT, static_cast<uint8_t>(saved | SPEAKER_GATE_AND_DATA), m.clock_us(), m.trace_);
    m.advance_clock_us(BELL_US);
    m.beeper.write(SYSTEM_CONTROL_PORT, saved, m.clock_us(), m.trace_);
}

bios_data_area read_bda(const machine& m) { return m.read_struct<bios_data_area>(linear(BDA_SEGMENT, 0)); }
void write_bda(machine& m, const bios_data_area& b) { m.write_struct(linear(BDA_SEGMENT, 0), b); }

uint16_t char_height(uint8_t rows) { return rows == 25 ? 16 : 8; }

uint8_t dh(const machine& m) { return static_cast<uint8_t>(m.reg(reg16::dx) >> 8); }
uint8_t dl(const machine& m) { return static_cast<uint8_t>(m.reg(reg16::dx)); }
uint8_t ch(const machine& m) { return static_cast<uint8_t>(m.reg(reg16::cx) >> 8); }
uint8_t cl(const machine& m) { return static_cast<uint8_t>(m.reg(reg16::cx)); }
uint8_t bh(const machine& m) { return static_cast<uint8_t>(m.reg(reg16::bx) >> 8); }
uint8_t bl(const machine& m) { return static_cast<uint8_t>(m.reg(reg16::bx)); }

// Puts the mode, rows and columns into the BIOS data area, as a mode set does.
void set_video_state(machine& m, uint8_t mode, uint8_t rows, uint8_t attribute, bool erase = true) {
    m.video.reset(m.ram(), mode, rows, attribute, erase);
    bios_data_area b = read_bda(m);
    bool mono = mode == MODE_MONO_TEXT;
    b.video_mode = mode;
    b.columns = SCREEN_COLUMNS;
    b.page_size = static_cast<uint16_t>(((rows * SCREEN_COLUMNS * 2) + 0xFFF) & ~0xFFF);
    b.page_offset = 0;
    b.cursor_shape = mono ? CURSOR_SHAPE_MONO : CURSOR_SHAPE_COLOUR;
    b.active_page = 0;
    b.crtc_port = mono ? CRTC_MONO : CRTC_COLOUR;
    b.rows_minus_one = static_cast<uint8_t>(rows - 1);
    b.char_height = char_height(rows);
    b.ega_info = EGA_INFO_VGA;
    b.vga_flags = VGA_FLAGS_400_LINES;
    b.equipment = static_cast<uint16_t>((b.equipment & ~EQUIPMENT_VIDEO_MASK) | (mono ? EQUIPMENT_MONO : EQUIPMENT_COLOUR_80));
    write_bda(m, b);
}

// INT 10/00 - VIDEO - SET VIDEO MODE
void handle_10_00(machine& m) {
    uint8_t mode = static_cast<uint8_t>(m.al() & ~MODE_KEEP_MEMORY);
    if (mode != MODE_COLOUR_TEXT && mode != MODE_MONO_TEXT) {
        m.unserved(0x10, "AH=00h with a mode other than 3 or 7");
        return;
    }
    set_video_state(m, mode, 25, 0x07, (m.al() & MODE_KEEP_MEMORY) == 0);
}

// INT 10/01 - VIDEO - SET TEXT-MODE CURSOR SHAPE
void handle_10_01(machine& m) {
    bios_data_area b = read_bda(m);
    b.cursor_shape = m.reg(reg16::cx);
    write_bda(m, b);
}

// INT 10/02 - VIDEO - SET CURSOR POSITION
void handle_10_02(machine& m) { m.video.set_cursor(dh(m), dl(m)); }

// INT 10/03 - VIDEO - GET CURSOR POSITION AND SIZE
void handle_10_03(machine& m) {
    m.set_reg(reg16::dx, static_cast<uint16_t>((m.video.cursor_row() << 8) | m.video.cursor_column()));
    m.set_reg(reg16::cx, read_bda(m).cursor_shape);
}

// INT 10/06 - VIDEO - SCROLL UP WINDOW
void handle_10_06(machine& m) { m.video.scroll_up(ch(m), cl(m), dh(m), dl(m), m.al(), bh(m)); }

// INT 10/07 - VIDEO - SCROLL DOWN WINDOW
void handle_10_07(machine& m) { m.video.scroll_down(ch(m), cl(m), dh(m), dl(m), m.al(), bh(m)); }

// INT 10/08 - VIDEO - READ CHARACTER AND ATTRIBUTE AT CURSOR POSITION
void handle_10_08(machine& m) {
    uint8_t r = m.video.cursor_row();
    uint8_t c = m.video.cursor_column();
    m.set_reg(reg16::ax, static_cast<uint16_t>((m.video.attribute_at(r, c) << 8) | m.video.char_at(r, c)));
}

// Writes CX cells from the cursor on, running on into the next rows; the cursor stays.
void write_cells(machine& m, bool with_attribute) {
    uint32_t cell = m.video.cursor_row() * SCREEN_COLUMNS + m.video.cursor_column();
    uint32_t end = static_cast<uint32_t>(m.video.rows()) * SCREEN_COLUMNS;
    for (uint16_t n = m.reg(reg16::cx); n > 0 && cell < end; --n, ++cell) {
        uint8_t r = static_cast<uint8_t>(cell / SCREEN_COLUMNS);
        uint8_t c = static_cast<uint8_t>(cell % SCREEN_COLUMNS);
        if (with_attribute) m.video.put(r, c, m.al(), bl(m));
        else m.video.put_char(r, c, m.al());
    }
}

// INT 10/09 - VIDEO - WRITE CHARACTER AND ATTRIBUTE AT CURSOR POSITION
void handle_10_09(machine& m) { write_cells(m, true); }

// INT 10/0A - VIDEO - WRITE CHARACTER ONLY AT CURSOR POSITION
void handle_10_0a(machine& m) { write_cells(m, false); }

// INT 10/0E - VIDEO - TELETYPE OUTPUT
void handle_10_0e(machine& m) { bios_teletype(m, m.al()); }

// INT 10/0F - VIDEO - GET CURRENT VIDEO MODE
void handle_10_0f(machine& m) {
    m.set_reg(reg16::ax, static_cast<uint16_t>((SCREEN_COLUMNS << 8) | m.video.mode()));
    m.set_reg(reg16::bx, static_cast<uint16_t>(m.reg(reg16::bx) & 0x00FF));
}

// INT 10/1130 - VIDEO - GET FONT INFORMATION
void handle_10_1130(machine& m) {
    m.set_reg(reg16::cx, char_height(m.video.rows()));
    m.set_reg(reg16::dx, static_cast<uint16_t>((m.reg(reg16::dx) & 0xFF00) | (m.video.rows() - 1)));
    m.set_reg(reg16::es, 0xC000);
    m.set_reg(reg16::bp, 0x0000);
}

// INT 10/12 - VIDEO - ALTERNATE FUNCTION SELECT - GET EGA INFO (BL=10h)
void handle_10_12(machine& m) {
    if (bl(m) != 0x10) {
        m.unserved(0x10, "AH=12h with BL other than 10h");
        return;
    }
    bool mono = m.video.mode() == MODE_MONO_TEXT;
    m.set_reg(reg16::bx, static_cast<uint16_t>(((mono ? 1 : 0) << 8) | EGA_MEMORY_256K));
    m.set_reg(reg16::cx, 0x0009);   // feature bits 0, switches 9: EGA/VGA with a colour display
}

// INT 10/1A - VIDEO - GET DISPLAY COMBINATION CODE
void handle_10_1a(machine& m) {
    if (m.al() != 0x00) {
        m.unserved(0x10, "AH=1Ah with AL other than 00h");
        return;
    }
    m.set_al(FUNCTION_SUPPORTED);
    m.set_reg(reg16::bx, m.video.mode() == MODE_MONO_TEXT ? DISPLAY_VGA_MONO : DISPLAY_VGA_COLOUR);
}

void int10(machine& m) {
    switch (m.ah()) {
    case 0x00: handle_10_00(m); return;
    case 0x01: handle_10_01(m); return;
    case 0x02: handle_10_02(m); return;
    case 0x03: handle_10_03(m); return;
    case 0x06: handle_10_06(m); return;
    case 0x07: handle_10_07(m); return;
    case 0x08: handle_10_08(m); return;
    case 0x09: handle_10_09(m); return;
    case 0x0A: handle_10_0a(m); return;
    case 0x0E: handle_10_0e(m); return;
    case 0x0F: handle_10_0f(m); return;
    case 0x11:
        if (m.al() == 0x30) handle_10_1130(m);
        else m.unserved(0x10, "AH=11h with AL other than 30h");
        return;
    case 0x12: handle_10_12(m); return;
    case 0x1A: handle_10_1a(m); return;
    default: m.unserved(0x10, "function");
    }
}
}  // namespace

void install_bios_video(machine& m) { m.set_service(0x10, int10); }

void bios_teletype(machine& m, uint8_t ch) {
    if (ch == BEL) bell(m);
    else m.video.teletype(ch);
}

void bios_video_start(machine& m) {
    set_video_state(m, m.config.dos.video_mode, m.config.dos.rows, m.config.dos.start_attribute);
}

}  // namespace pcsim
