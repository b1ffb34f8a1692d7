// KEYS: places keys in the BIOS keyboard buffer (INT 16h AH=05h), so that the next program reads
// them as typed. The tail is the keys: \r \n \e \\ and \xHH as in pcsim's key script. Escape,
// backspace, tab, Enter and space carry their scan codes, every other key scan code 00h, as
// pcsim's keyboard gives them. Keys left over from an earlier run are taken out first, so that a
// run starts with only its own keys, as in pcsim. Return code 1 when the buffer is full or the
// tail is malformed.
#include "frame/platform/machine.h"
#include "tests/fixtures/dos/tail.h"

namespace {
constexpr uint8_t KEYBOARD_INT = 0x16;
constexpr uint16_t KEYBOARD_STORE = 0x0500;   // AH=05h: CH scan code, CL character; AL=1 when full
constexpr uint16_t KEYBOARD_READ = 0x0000;    // AH=00h: takes the next key
constexpr uint16_t KEYBOARD_PEEK = 0x0100;    // AH=01h: ZF clear when a key waits
constexpr uint16_t FLAG_ZERO = 0x0040;

struct scan_entry {
    uint8_t character, scan;
};
constexpr scan_entry SCAN_CODES[] = {{0x1B, 0x01}, {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x20, 0x39}};

uint8_t scan_code_of(uint8_t character) {
    for (const scan_entry& e : SCAN_CODES)
        if (e.character == character) return e.scan;
    return 0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The key at *p, stepping over it; -1 when the escape is malformed.
int next_key(const char*& p) {
    const char c = *p++;
    if (c != '\\') return static_cast<uint8_t>(c);
    const char e = *p++;
    switch (e) {
    case 'r': return 0x0D;
    case 'n': return 0x0A;
    case 'e': return 0x1B;
    case '\\': return '\\';
    case 'x': {
        const int high = hex_digit(p[0]);
        const int low = high < 0 ? -1 : hex_digit(p[1]);
        if (low < 0) return -1;
        p += 2;
        return high * 16 + low;
    }
    default: return -1;
    }
}

void drop_waiting_keys() {
    for (;;) {
        cpu_regs r{};
        r.ax = KEYBOARD_PEEK;
        machine_int(KEYBOARD_INT, r);
        if (r.flags & FLAG_ZERO) return;
        r = {};
        r.ax = KEYBOARD_READ;
        machine_int(KEYBOARD_INT, r);
    }
}

int store_key(uint8_t character) {
    cpu_regs r{};
    r.ax = KEYBOARD_STORE;
    r.cx = static_cast<uint16_t>((scan_code_of(character) << 8) | character);
    machine_int(KEYBOARD_INT, r);
    return (r.ax & 0xFF) == 0;
}
}  // namespace

int main() {
    static fixture_tail tail;
    read_tail(&tail);
    drop_waiting_keys();
    const char* p = tail.text;
    while (*p == ' ') ++p;
    while (*p) {
        const int key = next_key(p);
        if (key < 0 || !store_key(static_cast<uint8_t>(key))) return 1;
    }
    return 0;
}
