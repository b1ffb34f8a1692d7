// Shared set-up for DYEMETER's unit tests: a fresh machine with standard output in a file.
#ifndef TESTS_UNIT_DYEMETER_SUPPORT_H
#define TESTS_UNIT_DYEMETER_SUPPORT_H

#include <cstring>
#include <string>

#include "dyemeter/device_id.h"
#include "frame/output.h"
#include "frame/stream.h"
#include "tests/unit/dyemeter/fake_xps.h"
#include "tests/unit/fakes/fake_platform.h"

constexpr uint16_t FILE_DEVICE_INFO = 0x0002;

// Standard output redirected to a file: no paging, no colour path, every byte in fake.out().
inline void start_redirected() {
    stream_flush(1);  // whatever an earlier test left in the stream goes to the old fake
    fake_reset();
    fake_xps_reset();
    fake.device_info[1] = FILE_DEVICE_INFO;
    detect_console();
}

// Standard output on a 25-row colour console with light grey on black under the cursor.
inline void start_on_console() {
    stream_flush(1);
    fake_reset();
    fake_xps_reset();
    detect_console();
}

inline std::string flushed_out() {
    stream_flush(1);
    return fake.out();
}

// The buffer as probe_port leaves it after a read of `text`: length bytes, text, framing.
inline void load_device_id(const std::string& text) {
    std::memset(device_id_buffer, 0, DEVICE_ID_SIZE);
    std::string delivered = std::string("\0\0", 2) + text;
    std::memcpy(device_id_buffer, delivered.data(), std::min<size_t>(delivered.size(), DEVICE_ID_MAX_READ));
    delimit_device_id();
}

#endif
