// A USB host driver whose every answer comes from the fuzz input.
#ifndef TESTS_FUZZ_FUZZ_USB_DRIVER_H
#define TESTS_FUZZ_FUZZ_USB_DRIVER_H

#include <cstdint>
#include <string>

struct fuzz_usb_script {
    bool installed = true;
    // Each call takes a control byte and three words: control bit 0 makes AX 0 (success),
    // otherwise AX is the control byte and the next byte; then BX, CX and DX. An empty script
    // answers every call with a failure, so every loop over hosts and devices ends.
    std::string answers;
    size_t at = 0;
    // Function 229 copies these bytes into the table buffer, the rest of the length as zeros.
    std::string table;
    uint32_t calls = 0;
};

extern fuzz_usb_script fuzz_usb;
void fuzz_usb_reset();

#endif
