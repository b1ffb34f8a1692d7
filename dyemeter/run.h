// DYEMETER's run: the port grammar of the environment variable and the command tail, the refusals,
// and the named ports or the scan of every port.
#ifndef DYEMETER_RUN_H
#define DYEMETER_RUN_H

#include <stdint.h>

#include "frame/far_text.h"

// Return codes (errorlevels).
constexpr uint8_t EXIT_OK = 0;
constexpr uint8_t EXIT_BAD_ENVIRONMENT = 1;
constexpr uint8_t EXIT_BAD_COMMAND_LINE = 2;
constexpr uint8_t EXIT_WINDOWS_NT = 3;
constexpr uint8_t EXIT_NO_SERVICES = 4;

// The number of port numbers in `text`, or -1 at a bad item. With `validate_only` 0 each port
// is probed as it is read.
int16_t scan_ports(far_text text, int16_t validate_only);
// The whole run; ends through end_run.
[[noreturn]] void run_dyemeter();

#endif
