// SCREEN: sets up the text screen as a machine file's video section does at start: the mode (3 or
// 7), 25, 43 or 50 rows, every cell blank in one attribute, the cursor at the top left.
// Tail: MODE ROWS ATTRIBUTE, decimal. Return code 1 when the screen did not take the settings.
#include "frame/bios.h"
#include "frame/platform/machine.h"
#include "tests/fixtures/dos/print.h"
#include "tests/fixtures/dos/tail.h"

namespace {
constexpr uint8_t VIDEO_INT = 0x10;
constexpr uint16_t SET_MODE = 0x0000;            // AH=00h, AL mode
constexpr uint16_t SCAN_LINES = 0x1200;          // AH=12h BL=30h: AL 0 = 200, 1 = 350, 2 = 400 lines
constexpr uint16_t SCAN_LINES_BL = 0x0030;
constexpr uint8_t LINES_350 = 1, LINES_400 = 2;
constexpr uint16_t LOAD_8X8_FONT = 0x1112;       // AX=1112h BL=0: 43 rows at 350 lines, 50 at 400
constexpr uint16_t SCROLL_UP_CLEAR = 0x0600;     // AH=06h AL=0: clear the window with BH
constexpr uint8_t COLUMNS = 80;

void video(uint16_t ax, uint16_t bx, uint16_t cx = 0, uint16_t dx = 0) {
    cpu_regs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    machine_int(VIDEO_INT, r);
}
}  // namespace

int main() {
    static fixture_tail tail;
    read_tail(&tail);
    const char* cursor = tail.text;
    const uint8_t mode = static_cast<uint8_t>(take_number(&cursor));
    const uint8_t rows = static_cast<uint8_t>(take_number(&cursor));
    const uint8_t attribute = static_cast<uint8_t>(take_number(&cursor));
    if (mode == VIDEO_MODE_COLOUR_TEXT) video(SCAN_LINES | (rows == 43 ? LINES_350 : LINES_400), SCAN_LINES_BL);
    video(SET_MODE | mode, 0);
    if (rows != 25) video(LOAD_8X8_FONT, 0);
    if (bios_video_mode() != mode || bios_rows_minus_one() + 1 != rows) return 1;
    video(SCROLL_UP_CLEAR, static_cast<uint16_t>(attribute << 8), 0,
          static_cast<uint16_t>(((rows - 1) << 8) | (COLUMNS - 1)));
    bios_set_cursor(0, 0);
    return 0;
}
