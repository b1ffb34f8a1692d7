// Keys: the --keys script with its virtual times, the terminal keyboard, INT 16h and the key waits DOS uses.
#include "pcsim/bios/bios.h"

#include "pcsim/screen/screen_text.h"

#include <poll.h>
#include <unistd.h>

namespace pcsim {

namespace {
// Serves the machine's key reads from one of two sources, chosen by the keyboard setting: the
// host's terminal, or a script parsed beforehand into keys with the earliest virtual time of each.
// INT 16h calls go through the same ready and wait functions that the header offers to others. A
// status call leaves the key in place, in typed_ahead or at next_key, and a wait consumes it. With
// a script, polls and waits move the virtual clock on to the next key's time, and running out of
// keys fails the run instead of hanging it.
constexpr uint64_t POLL_COST_US = 1000;   // a poll that finds no key lets this much virtual time pass
// A program that polls this often in a row with no key left is waiting for a key that never comes.
constexpr uint32_t STALL_POLLS = 10000;

// Only these control keys and the blank have a scan code here; for letters, digits and the rest a
// program sees 0 and must go by the ASCII byte.
uint8_t scan_code(uint8_t ascii) {
    switch (ascii) {
    case 0x1B: return 0x01;
    case 0x08: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0D: return 0x1C;
    case ' ': return 0x39;
    default: return 0x00;
    }
}

bool terminal_key_waiting() {
    pollfd p{0, POLLIN, 0};
    // The zero timeout makes this return at once. POLLIN is tested as well because poll also
    // reports hang-ups and errors that were not asked for.
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// One key typed on the terminal (Enter gives CR); nullopt with the run failed when the keyboard has closed.
std::optional<uint8_t> read_terminal_key(machine& m, const char* service) {
    uint8_t c;
    // Reads the descriptor directly: buffered input could swallow further keys, which poll would
    // then no longer see.
    if (read(0, &c, 1) != 1) {
        m.fail(std::string(service) + " waits for a key, and the keyboard has closed");
        return std::nullopt;
    }
    return c == '\n' ? static_cast<uint8_t>('\r') : c;
}

// A wait for a key that will never come ends the run, told as the person at the screen sees it: which
// program waits, at which prompt, and what would give it a key; the service and the time for the rest.
void fail_without_key(machine& m, const std::string& service) {
    const std::string prompt = cursor_row_text(m.video);
    std::string text = m.program_name() + " waits for a key";
    if (!prompt.empty()) text += " at \"" + prompt + "\"";
    text += m.config.keys ? " and no key is left in the --keys script: give it more keys"
                          : " and no key is scripted: give --keys, or run it at a terminal";
    m.fail(text + " (" + service + ", at " + std::to_string(m.clock_ms()) + " ms)");
}

void trace_key(machine& m, uint8_t key) {
    // The longest text is 33 characters, with a 20-digit time, plus the NUL.
    char text[48];
    std::snprintf(text, sizeof text, "key %02X at %llu ms", key, static_cast<unsigned long long>(m.clock_ms()));
    m.trace(text);
}

// INT 16/00 - KEYBOARD - GET KEYSTROKE
void handle_16_00(machine& m) {
    auto key = key_wait(m, "INT 16h AH=00h get keystroke");
    if (!key) return;
    // Scan code in AH, ASCII in AL: Enter gives 1C0Dh.
    m.set_reg(reg16::ax, static_cast<uint16_t>((scan_code(*key) << 8) | *key));
}

// INT 16/01 - KEYBOARD - CHECK FOR KEYSTROKE
void handle_16_01(machine& m) {
    uint16_t flags = m.reg(reg16::flags);
    if (!key_ready(m, "INT 16h AH=01h check for keystroke")) {
        m.set_reg(reg16::flags, static_cast<uint16_t>(flags | FLAG_ZERO));
        return;
    }
    m.set_reg(reg16::flags, static_cast<uint16_t>(flags & ~FLAG_ZERO));
    // key_ready has just returned true, so typed_ahead holds a key or next_key is within the
    // script. The key is only looked at; the next wait still gets it.
    uint8_t k = m.config.keyboard ? *m.keyboard.typed_ahead : m.keyboard.keys[m.keyboard.next_key].code;
    m.set_reg(reg16::ax, static_cast<uint16_t>((scan_code(k) << 8) | k));
}

// INT 16/02 - KEYBOARD - GET SHIFT FLAGS
void handle_16_02(machine& m) { m.set_al(0); }

void int16(machine& m) {
    // Any function other than the status check restarts the stall count, so only an unbroken run
    // of polls adds up.
    if (m.ah() != 0x01 && m.ah() != 0x11) m.keyboard.empty_polls = 0;
    switch (m.ah()) {
    case 0x00: case 0x10: handle_16_00(m); return;
    case 0x01: case 0x11: handle_16_01(m); return;
    case 0x02: case 0x12: handle_16_02(m); return;
    default: m.unserved(0x16, "function");
    }
}
}  // namespace

// Times are absolute, not added up: in "a\w1500;b\w2000;c" the keys are due from 0, 1500 and 2000
// ms. Keys are still taken in script order, so a smaller time after a larger one does not let a
// key overtake. On an error the keys parsed so far are dropped and `error` says why.
std::optional<std::vector<scripted_key>> parse_key_script(const std::string& text, std::string& error) {
    std::vector<scripted_key> keys;
    uint64_t from = 0;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            keys.push_back({static_cast<uint8_t>(c), from});
            continue;
        }
        if (++i >= text.size()) {
            error = "a lone \\ at the end; allowed: \\r \\n \\e \\\\ \\xHH \\w<ms>;";
            return std::nullopt;
        }
        switch (text[i]) {
        case 'r': keys.push_back({0x0D, from}); break;
        case 'n': keys.push_back({0x0A, from}); break;
        case 'e': keys.push_back({0x1B, from}); break;
        case '\\': keys.push_back({'\\', from}); break;
        case 'x': {
            int hi = i + 1 < text.size() ? hex(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hex(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                error = "\\x needs two hex digits";
                return std::nullopt;
            }
            keys.push_back({static_cast<uint8_t>(hi * 16 + lo), from});
            i += 2;
            break;
        }
        case 'w': {
            size_t end = text.find(';', i + 1);
            std::string digits = end == std::string::npos ? "" : text.substr(i + 1, end - i - 1);
            // A missing ';' arrives here as empty digits. Twelve digits at most keep stoull from
            // overflowing, and also the later product with 1000 in key_wait.
            if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) {
                error = "\\w needs milliseconds and a ';', as in \\w1500;";
                return std::nullopt;
            }
            from = std::stoull(digits);
            i = end;
            break;
        }
        default:
            error = std::string("unknown escape \\") + text[i] + "; allowed: \\r \\n \\e \\\\ \\xHH \\w<ms>;";
            return std::nullopt;
        }
    }
    return keys;
}

bool key_ready(machine& m, const char* service) {
    if (m.config.keyboard) {
        // The key is taken from the terminal now, so that a status call can tell which key waits.
        if (!m.keyboard.typed_ahead && terminal_key_waiting()) m.keyboard.typed_ahead = read_terminal_key(m, service);
        return m.keyboard.typed_ahead.has_value();
    }
    if (m.keyboard.next_key >= m.keyboard.keys.size()) {
        if (++m.keyboard.empty_polls >= STALL_POLLS)
            fail_without_key(m, std::string(service) + " polled " + std::to_string(STALL_POLLS) + " times in a row");
        return false;
    }
    if (m.keyboard.keys[m.keyboard.next_key].from_ms <= m.clock_ms()) return true;
    m.advance_clock_us(POLL_COST_US);
    return m.keyboard.keys[m.keyboard.next_key].from_ms <= m.clock_ms();
}

std::optional<uint8_t> key_wait(machine& m, const char* service) {
    if (m.config.keyboard) {
        std::optional<uint8_t> key = m.keyboard.typed_ahead;
        m.keyboard.typed_ahead.reset();
        if (!key) {
            if (m.config.live_view) m.video.show_live(m.host_stdout, true);
            std::fflush(m.host_stdout);
            key = read_terminal_key(m, service);
        }
        if (key) trace_key(m, *key);
        return key;
    }
    if (m.keyboard.next_key >= m.keyboard.keys.size()) {
        fail_without_key(m, service);
        return std::nullopt;
    }
    const scripted_key& k = m.keyboard.keys[m.keyboard.next_key++];
    if (k.from_ms > m.clock_ms()) m.advance_clock_us(k.from_ms * 1000 - m.clock_us());
    trace_key(m, k.code);
    return k.code;
}

// int16 is local to this file, so keyboard interrupts reach it only through this registration.
void install_bios_keyboard(machine& m) { m.set_service(0x16, int16); }

}  // namespace pcsim
