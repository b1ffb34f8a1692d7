// A register-level stand-in for the printer driver behind INT 17h, one scripted record per port,
// with the LPTn devices the IOCTL query opens.
#ifndef TESTS_UNIT_DYEMETER_FAKE_XPS_H
#define TESTS_UNIT_DYEMETER_FAKE_XPS_H

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dyemeter/xps.h"

struct fake_xps_port {
    bool served = false;            // the install check for this port answers
    uint8_t status = 0x90;          // AH of the status read
    bool device_id_answers = true;
    std::string device_id;          // the text alone; the fake puts the two length bytes ahead
    uint16_t device_id_count = 0;   // CX returned; 0 means the delivered length
    std::deque<std::string> replies;  // one per read; an empty text or none reads 0 bytes
    int failing_writes = 0;           // so many writes fail before the rest succeed
    std::vector<std::string> writes;  // the bytes of every write
    int reads = 0;
};

struct fake_xps_state {
    bool present = true;  // the install check for all ports (DX = FFFFh) answers
    std::array<fake_xps_port, 9> ports;
    // One line per INT 17h call about a port: "test 0", "status 0", "id 0 1022", "write 0 31", "read 0 511".
    std::vector<std::string> calls;
    // Every INT 17h call's registers as the caller set them.
    std::vector<xps_registers> interrupts;
    // When not empty, each INT 17h call takes the first of these answers (AX to DX) instead of the
    // ports' model.
    std::deque<xps_registers> answers;
};

extern fake_xps_state fake_xps;
// A fresh driver; LPT9 opens as a character device that refuses the IOCTL query, so the services
// are found by the install check. Call after fake_reset().
void fake_xps_reset();

#endif
