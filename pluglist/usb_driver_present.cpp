// The end of a run without a USB host driver: the message on standard error, the beep, code 3.
#include "pluglist/usb_driver.h"

#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"

namespace {
constexpr uint8_t NO_DRIVER_CODE = 3;
}

void usb_driver_present() {
    if (usb_driver_answers()) return;
    stream_write_text(STDERR_HANDLE,
                      "\nNo compatible USB Host Drivers are installed in memory.\n"
                      "Install a program like RAILHOST into memory and try again.\n");
    error_beep();
    end_run(NO_DRIVER_CODE);
}
