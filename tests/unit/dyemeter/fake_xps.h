// A scripted stand-in for the extended printer services, one record per port.
#ifndef TESTS_UNIT_DYEMETER_FAKE_XPS_H
#define TESTS_UNIT_DYEMETER_FAKE_XPS_H

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct fake_xps_port {
    bool served = false;
    uint8_t status = 0x90;
    bool device_id_answers = true;
    std::string device_id;          // the text alone; the fake puts the two length bytes ahead
    uint16_t device_id_count = 0;   // CX returned; 0 means the delivered length
    std::deque<std::string> replies;  // one per xps_read; an empty text or none reads 0 bytes
    int failing_writes = 0;           // so many xps_write calls fail before the rest succeed
    std::vector<std::string> writes;  // the bytes of every xps_write call
    int reads = 0;
};

struct fake_xps_state {
    bool present = true;
    std::array<fake_xps_port, 9> ports;
    std::vector<std::string> calls;  // "test 0", "status 0", "id 0 1022", "write 0 31", "read 0 511"
};

extern fake_xps_state fake_xps;
void fake_xps_reset();

#endif
