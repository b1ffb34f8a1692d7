// The port probe: the chain of tests a port passes before its printer's decoder runs.
#ifndef DYEMETER_PROBE_H
#define DYEMETER_PROBE_H

#include <stdint.h>

// 1 when a decoder showed the port's ink levels. With `report_failure` 1 (a port the user named)
// a failed test writes its report; with 0 (a scan) it writes nothing.
int16_t probe_port(int16_t port_index, int16_t report_failure);

#endif
