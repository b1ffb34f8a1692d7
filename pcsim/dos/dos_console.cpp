// DOS console: character output (02h, 09h, handles on CON) and key input (01h, 06h, 07h, 08h, 0Bh).
#include "pcsim/dos/dos.h"

namespace pcsim {

namespace {
constexpr uint8_t TAB = 0x09;
constexpr uint8_t TAB_WIDTH = 8;
constexpr uint8_t STRING_END = '$';
constexpr uint8_t DIRECT_INPUT = 0xFF;
constexpr size_t STRING_LIMIT = 0x10000;

// INT 21/01 - READ CHARACTER FROM STANDARD INPUT, WITH ECHO
void handle_21_01(machine& m) {
    auto key = key_wait(m, "INT 21h AH=01h read a key with echo");
    if (!key) return;
    uint8_t k = *key;
    dos_write_handle(m, STDOUT_HANDLE_NUMBER, &k, 1);
    m.set_al(k);
}

// INT 21/02 - WRITE CHARACTER TO STANDARD OUTPUT
void handle_21_02(machine& m) {
    uint8_t ch = static_cast<uint8_t>(m.reg(reg16::dx));
    dos_write_handle(m, STDOUT_HANDLE_NUMBER, &ch, 1);
    m.set_al(ch);
}

// INT 21/06 - DIRECT CONSOLE OUTPUT / INPUT
void handle_21_06(machine& m) {
    uint8_t dl = static_cast<uint8_t>(m.reg(reg16::dx));
    uint16_t flags = m.reg(reg16::flags);
    if (dl != DIRECT_INPUT) {
        dos_write_handle(m, STDOUT_HANDLE_NUMBER, &dl, 1);
        m.set_al(dl);
        return;
    }
    if (!key_ready(m, "INT 21h AH=06h direct console input")) {
        m.set_reg(reg16::flags, static_cast<uint16_t>(flags | FLAG_ZERO));
        m.set_al(0);
        return;
    }
    auto key = key_wait(m, "INT 21h AH=06h direct console input");
    if (!key) return;
    m.set_reg(reg16::flags, static_cast<uint16_t>(flags & ~FLAG_ZERO));
    m.set_al(*key);
}

// INT 21/07 - DIRECT CHARACTER INPUT, WITHOUT ECHO
void handle_21_07(machine& m) {
    if (auto key = key_wait(m, "INT 21h AH=07h read a key without echo")) m.set_al(*key);
}

// INT 21/08 - CHARACTER INPUT WITHOUT ECHO
void handle_21_08(machine& m) {
    if (auto key = key_wait(m, "INT 21h AH=08h read a key without echo")) m.set_al(*key);
}

// INT 21/09 - WRITE STRING TO STANDARD OUTPUT
void handle_21_09(machine& m) {
    uint32_t at = linear(m.reg(reg16::ds), m.reg(reg16::dx));
    std::vector<uint8_t> text;
    for (size_t i = 0; i < STRING_LIMIT; ++i) {
        uint8_t c = m.read8(static_cast<uint32_t>(at + i));
        if (c == STRING_END) break;
        text.push_back(c);
    }
    dos_write_handle(m, STDOUT_HANDLE_NUMBER, text.data(), static_cast<uint16_t>(text.size()));
    m.set_al(STRING_END);
}

// INT 21/0B - GET STDIN STATUS
void handle_21_0b(machine& m) { m.set_al(key_ready(m, "INT 21h AH=0Bh get input status") ? 0xFF : 0x00); }

}  // namespace

void console_write(machine& m, const uint8_t* data, size_t length, bool error_stream) {
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == TAB) {
            do m.video.teletype(' ');
            while (m.video.cursor_column() % TAB_WIDTH != 0);
        } else {
            bios_teletype(m, data[i]);
        }
    }
    if (m.config.screen_text) return;   // the screen text at the end holds these bytes where they stood
    if (error_stream) {
        std::fflush(m.host_stdout);
        std::fwrite(data, 1, length, m.host_stderr);
        std::fflush(m.host_stderr);
    } else if (!m.config.live_view) {
        std::fwrite(data, 1, length, m.host_stdout);
    }
}

void register_dos_console(dos_table& table) {
    table[0x01] = handle_21_01;
    table[0x02] = handle_21_02;
    table[0x06] = handle_21_06;
    table[0x07] = handle_21_07;
    table[0x08] = handle_21_08;
    table[0x09] = handle_21_09;
    table[0x0B] = handle_21_0b;
}

}  // namespace pcsim
