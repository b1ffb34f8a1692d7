// SCRDUMP: writes the text screen to a file: mode, rows, columns, cursor row and column (one byte
// each), then every cell's character and attribute, row by row, as text memory holds them.
// Tail: the file's path. Return code 1 when the file cannot be written.
#include "frame/bios.h"
#include "frame/dos.h"
#include "frame/platform/machine.h"
#include "tests/dosbox/standins/dos/create_file.h"
#include "tests/fixtures/dos/tail.h"

namespace {
constexpr uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
constexpr uint16_t MONO_TEXT_SEGMENT = 0xB000;
constexpr uint16_t CHUNK = 160;                   // one 80-column row
}  // namespace

int main() {
    static fixture_tail tail;
    read_tail(&tail);
    const char* path = tail.text;
    while (*path == ' ') ++path;
    uint16_t handle = 0;
    if (!create_file(path, &handle)) return 1;

    uint8_t head[5];
    head[0] = bios_video_mode();
    head[1] = static_cast<uint8_t>(bios_rows_minus_one() + 1);
    head[2] = bios_screen_columns();
    bios_get_cursor(&head[3], &head[4]);
    int ok = dos_write(handle, head, sizeof head) == sizeof head;

    const uint16_t segment = head[0] == VIDEO_MODE_MONO ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT;
    const uint16_t length = static_cast<uint16_t>(head[1] * head[2] * 2);
    static uint8_t cells[CHUNK];
    for (uint16_t at = 0; ok && at < length; at = static_cast<uint16_t>(at + CHUNK)) {
        const uint16_t n = length - at < CHUNK ? static_cast<uint16_t>(length - at) : CHUNK;
        far_copy_in(cells, {at, segment}, n);
        ok = dos_write(handle, cells, n) == n;
    }
    return dos_close(handle) && ok ? 0 : 1;
}
