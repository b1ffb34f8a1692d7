// The load's texts and switches.
#include "resident/load_text.h"

#include "frame/dos.h"
#include "frame/platform/dos_layout.h"

namespace {

constexpr uint8_t CR = 0x0D;

// One byte more than the copied tail may fill, so that the CR stored last ends the scan even when
// the tail is full.
char tail[PSP_COMMAND_TAIL_CAPACITY + 1];

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool blank(char c) { return c == ' ' || c == '\t'; }
bool end(char c) { return c == CR || c == 0; }

}  // namespace

void load_put(uint16_t handle, const char* text) {
    uint16_t n = 0;
    while (text[n] != 0) ++n;
    dos_write(handle, text, n);
}

void load_put_number(uint16_t handle, uint16_t value, uint16_t base, uint8_t digits) {
    // Filled from the end of the text, so that the digits need no reversing.
    char text[8];
    char* const last = text + sizeof text - 1;
    char* start = last;
    *last = 0;
    // Runs at least once, so 0 still prints a digit; 2Fh in base 16 with four digits comes out as
    // 002F. The buffer holds seven digits and the NUL.
    do {
        const uint8_t d = static_cast<uint8_t>(value % base);
        *--start = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        value = static_cast<uint16_t>(value / base);
    } while ((value != 0 || last - start < digits) && start > text);
    load_put(handle, start);
}

int16_t load_switches(const char* switches) {
    dos_copy_command_tail(tail, PSP_COMMAND_TAIL_CAPACITY);
    tail[PSP_COMMAND_TAIL_CAPACITY] = CR;
    int16_t seen = 0;
    for (const char* p = tail; !end(*p); ++p) {
        if (blank(*p)) continue;
        if (p[0] != '/' || end(p[1])) return -1;
        int16_t bit = -1;
        for (int16_t i = 0; switches[i] != 0; ++i) {
            // Only the typed letter is raised to upper case, so `switches` must hold capitals to
            // match.
            if (upper(p[1]) == switches[i]) bit = i;
        }
        if (bit < 0) return -1;
        seen = static_cast<int16_t>(seen | 1 << bit);
        // Steps onto the letter, and the loop's own step then leaves it. In "/UX" the X right
        // behind the letter ends the parse with -1.
        ++p;
        if (!blank(p[1]) && !end(p[1]) && p[1] != '/') return -1;
    }
    return seen;
}
