// The paged console writer: counts line ends and holds each full page with a MORE prompt.
#include "frame/output.h"

#include "frame/dos.h"
#include "frame/output_paths.h"
#include "frame/stream.h"

namespace {
// The prompt opens a line of its own and ends without a line end, so the key's answer can
// return to its start and overwrite it with the divider.
constexpr char MORE_PROMPT[] = "\n\x04\x04\x04 MORE \x04\x04\x04";
constexpr char MORE_DIVIDER[] = "\r\x19\x19\x19 MORE \x19\x19\x19\n";
// The prompt's blank line and its own line take the last two rows of the page.
constexpr int16_t PROMPT_ROWS = 2;
// DOS console input gives an extended key as 0 followed by its scan code.
constexpr uint8_t EXTENDED_KEY = 0x00;

void wait_for_keystroke() {
    while (!dos_key_available()) {
    }
    // One keystroke is both bytes of an extended key; a scan code left behind would answer
    // the next prompt at once.
    if (dos_read_key() == EXTENDED_KEY) dos_read_key();
}

void show_more_prompt() {
    stream_write_text(STDOUT_HANDLE, MORE_PROMPT);
    wait_for_keystroke();
    stream_write_text(STDOUT_HANDLE, MORE_DIVIDER);
    console.line_counter = 0;
}
}  // namespace

void write_paged(const char* text) {
    for (; *text != '\0'; ++text) {
        stream_put_char(STDOUT_HANDLE, *text);
        if (*text != '\n') continue;
        ++console.line_counter;
        if (console.line_counter >= console.page_length - PROMPT_ROWS) show_more_prompt();
    }
}
