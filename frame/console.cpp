// The console's state: what the screen and handle 1 look like at start-up.
#include "frame/output.h"

#include "frame/bios.h"
#include "frame/dos.h"
#include "frame/stream.h"

console_state console;

namespace {
constexpr uint8_t ATTRIBUTE_BLINK = 0x80;
constexpr uint16_t STANDARD_ROWS = 25;
// Paging needs a character device that is the console's output.
constexpr uint16_t CONSOLE_DEVICE_BITS = DEVICE_INFO_CHARACTER | DEVICE_INFO_CONSOLE_OUT;

uint16_t screen_rows(uint8_t mode) {
    // Only an EGA or VGA in colour text mode keeps more rows than the standard 25, and says
    // how many in the BIOS data area.
    if (mode != VIDEO_MODE_COLOUR_TEXT || !bios_ega_present()) return STANDARD_ROWS;
    uint16_t rows = static_cast<uint16_t>(bios_rows_minus_one() + 1);
    return rows > STANDARD_ROWS ? rows : STANDARD_ROWS;
}
}  // namespace

void detect_console() {
    uint8_t mode = bios_video_mode();
    uint8_t attribute = bios_attribute_at_cursor();
    uint16_t rows = screen_rows(mode);

    console.colour_screen = mode == VIDEO_MODE_MONO ? 0 : 1;
    console.saved_attribute = static_cast<uint8_t>(attribute & ~ATTRIBUTE_BLINK);

    // The carry flag is not examined: a failing call gives 0, which means no paging.
    uint16_t info = dos_device_info(STDOUT_HANDLE);
    streams_init(info);
    console.page_length = (info & CONSOLE_DEVICE_BITS) == CONSOLE_DEVICE_BITS ? static_cast<int16_t>(rows) : 0;
    console.line_counter = 0;
}
