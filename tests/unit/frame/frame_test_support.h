// Shared set-up of the frame's unit tests: a fresh fake machine and fresh frame state.
#ifndef TESTS_UNIT_FRAME_FRAME_TEST_SUPPORT_H
#define TESTS_UNIT_FRAME_FRAME_TEST_SUPPORT_H

#include <cstdint>
#include <string>

#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"
#include "tests/unit/fakes/fake_platform.h"

// AX=4400h answers for handle 1 (as DOS gives them).
constexpr uint16_t INFO_CONSOLE = 0x80D3;
constexpr uint16_t INFO_FILE_ON_C = 0x0002;
constexpr uint16_t INFO_NUL = 0x8084;
constexpr uint16_t INFO_PRINTER = 0x80A0;
constexpr uint16_t INFO_CALL_FAILED = 0x0000;

// A machine whose handle 1 answers `stdout_info`, and a frame that has just run detect_console.
inline void start_fresh(uint16_t stdout_info = INFO_CONSOLE) {
    stream_flush(STDOUT_HANDLE);  // whatever an earlier test left buffered goes to the old machine
    fake_reset();
    fake.device_info[STDOUT_HANDLE] = stdout_info;
    callback_address = {0, 0};
    set_text_attribute(0x07);
    detect_console();
}

// Standard output as DOS has received it after a flush.
inline std::string flushed_out() {
    stream_flush(STDOUT_HANDLE);
    return fake.out();
}

#endif
