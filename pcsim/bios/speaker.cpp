// The PC speaker: a tone sounds while PIT channel 2 has a divisor and port 61h has gate and data bits set.
#include "pcsim/bios/speaker.h"

#include <string>

#include "pcsim/trace.h"

namespace pcsim {

namespace {
constexpr uint8_t PIT_SELECT_MASK = 0xC0;
constexpr uint8_t PIT_SELECT_CHANNEL2 = 0x80;
constexpr uint8_t PIT_ACCESS_MASK = 0x30;
constexpr uint8_t PIT_ACCESS_LOW_HIGH = 0x30;
}  // namespace

// Runs only when sounding() holds, so started_divisor_ is never zero and stop() can divide by it.
void speaker::start(uint64_t now_us) {
    on_ = true;
    started_us_ = now_us;
    started_divisor_ = divisor_;
}

void speaker::stop(uint64_t now_us, trace_log& trace) {
    on_ = false;
    beep b;
    b.divisor = started_divisor_;
    // Adding half the divisor rounds to the nearest Hz: for 1331, (1193182 + 665) / 1331 gives
    // 896.
    b.hertz = (PIT_CLOCK_HZ + started_divisor_ / 2) / started_divisor_;
    b.start_ms = (started_us_ + 500) / 1000;
    b.duration_ms = (now_us - started_us_ + 500) / 1000;
    beeps_.push_back(b);
    trace.line("beep " + std::to_string(b.hertz) + " Hz " + std::to_string(b.duration_ms) + " ms at " +
               std::to_string(b.start_ms) + " ms (divisor " + std::to_string(b.divisor) + ")");
}

void speaker::write(uint16_t port, uint8_t value, uint64_t now_us, trace_log& trace) {
    if (port == PIT_CONTROL_PORT) {
        // A control word for another channel or access mode changes nothing here, so a tone goes
        // on sounding.
        if ((value & PIT_SELECT_MASK) == PIT_SELECT_CHANNEL2 && (value & PIT_ACCESS_MASK) == PIT_ACCESS_LOW_HIGH)
            low_byte_next_ = true;
        return;
    }
    if (port == PIT_CHANNEL2_PORT) {
        if (low_byte_next_) {
            latch_ = value;
            low_byte_next_ = false;
            return;
        }
        low_byte_next_ = true;
        // The divisor arrives low byte first: 33h then 05h makes 0533h, which is 1331.
        uint16_t divisor = static_cast<uint16_t>(latch_ | (value << 8));
        // A new divisor ends the running beep before divisor_ changes, and the last test below
        // starts the next one at the same time. Writing the same divisor again lets the beep run
        // on.
        if (on_ && divisor != divisor_) stop(now_us, trace);
        divisor_ = divisor;
    } else if (port == SYSTEM_CONTROL_PORT) {
        control_ = value;
    }
    if (on_ && !sounding()) stop(now_us, trace);
    if (!on_ && sounding()) start(now_us);
}

void speaker::finish(uint64_t now_us, trace_log& trace) {
    if (on_) stop(now_us, trace);
}

}  // namespace pcsim
