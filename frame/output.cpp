// Where a text goes: the call-back, the paged console, standard output or standard error.
#include "frame/output.h"

#include "frame/dos.h"
#include "frame/output_paths.h"
#include "frame/stream.h"

void write_text(const char* text) {
    if (callback_address.seg != 0)
        write_to_callback(text);
    else if (console.page_length != 0)
        write_paged(text);
    else
        stream_write_text(STDOUT_HANDLE, text);
}

void write_dialogue_text(const char* text) {
    // A question must reach the user even when the report goes to a file or a device.
    if (console.page_length != 0)
        write_text(text);
    else
        stream_write_text(STDERR_HANDLE, text);
}

void end_run(uint8_t code) {
    stream_flush(STDOUT_HANDLE);
    dos_exit(code);
}
