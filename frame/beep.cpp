// The error beep that marks a fatal end.
#include "frame/output.h"

#include "frame/bios.h"

namespace {
constexpr uint16_t BEEP_HERTZ = 1000;
constexpr uint16_t BEEP_MILLISECONDS = 200;
}  // namespace

void error_beep() {
    speaker_on(BEEP_HERTZ);
    bios_delay_ms(BEEP_MILLISECONDS);
    speaker_off();
}
