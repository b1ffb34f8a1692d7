// The PC speaker: PIT channel 2 (ports 42h, 43h) and the gate in port 61h, recorded as beeps.
#ifndef PCSIM_SPEAKER_H
#define PCSIM_SPEAKER_H

#include <cstdint>
#include <vector>

namespace pcsim {

class trace_log;

constexpr uint16_t PIT_CHANNEL2_PORT = 0x42;
constexpr uint16_t PIT_CONTROL_PORT = 0x43;
constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;
constexpr uint32_t PIT_CLOCK_HZ = 1193182;

struct beep {
    uint32_t hertz;       // PIT clock / divisor, to the nearest whole Hz
    uint16_t divisor;
    uint64_t start_ms;
    uint64_t duration_ms;
};

class speaker {
public:
    // Port writes and reads at virtual time `now_us`; a finished beep goes to the trace.
    void write(uint16_t port, uint8_t value, uint64_t now_us, trace_log& trace);
    uint8_t read_control() const { return control_; }
    // Ends a beep still sounding at the end of the run.
    void finish(uint64_t now_us, trace_log& trace);
    const std::vector<beep>& beeps() const { return beeps_; }

private:
    bool sounding() const { return (control_ & 0x03) == 0x03 && divisor_ != 0; }
    void start(uint64_t now_us);
    void stop(uint64_t now_us, trace_log& trace);

    uint8_t control_ = 0;
    uint16_t divisor_ = 0;
    uint16_t latch_ = 0;
    bool low_byte_next_ = true;
    bool on_ = false;
    uint64_t started_us_ = 0;
    uint16_t started_divisor_ = 0;
    std::vector<beep> beeps_;
};

}  // namespace pcsim

#endif
