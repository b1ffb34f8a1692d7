// The fuzz targets' shared machine set-up, buffer guards and link-time wrappers of the fakes.
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sanitizer/asan_interface.h>

#include "frame/dos.h"
#include "frame/output.h"
#include "frame/scan.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr uint16_t CONSOLE_INFO = 0x80D3;
constexpr uint16_t FILE_INFO = 0x0002;
constexpr uint16_t NUL_DEVICE_INFO = 0x8084;
constexpr uint8_t MONO_MODE = 7;
constexpr uint8_t ROWS_50_MINUS_ONE = 49;
// Polls of an empty keyboard with the clock standing still before the wait counts as a stall.
constexpr uint32_t STALL_POLLS = 10000;

struct tail_guard {
    uint8_t* owner = nullptr;
    size_t owner_size = 0;
    uint8_t* from = nullptr;
};
tail_guard guards[2];

uint32_t idle_polls = 0;
uint32_t idle_since_clock = 0;

void poison(const tail_guard& g) {
    uint8_t* end = g.owner + g.owner_size;
    if (g.from < end) ASAN_POISON_MEMORY_REGION(g.from, static_cast<size_t>(end - g.from));
}

void unpoison(const tail_guard& g) { ASAN_UNPOISON_MEMORY_REGION(g.owner, g.owner_size); }
}  // namespace

void fuzz_start(uint8_t stdout_kind, void (*reset_driver)()) {
    fake_reset();
    switch (stdout_kind % 5) {
    case 1: fake.device_info[STDOUT_HANDLE] = FILE_INFO; break;
    case 2: fake.device_info[STDOUT_HANDLE] = NUL_DEVICE_INFO; break;
    case 3: fake.rows_minus_one = ROWS_50_MINUS_ONE; break;
    case 4: fake.video_mode = MONO_MODE; break;
    default: fake.device_info[STDOUT_HANDLE] = CONSOLE_INFO; break;
    }
    if (reset_driver != nullptr) reset_driver();
    callback_address = {0, 0};
    detect_console();
    idle_polls = 0;
    idle_since_clock = 0;
}

void fuzz_give_keys(const std::string& keys, size_t count) {
    for (size_t i = 0; i < count && !keys.empty(); ++i) fake.keys.push_back(static_cast<uint8_t>(keys[i % keys.size()]));
}

void fuzz_guard_tail(void* owner, size_t owner_size, const void* from) {
    for (auto& g : guards) {
        if (g.owner != nullptr && g.owner != owner) continue;
        g = {static_cast<uint8_t*>(owner), owner_size, static_cast<uint8_t*>(const_cast<void*>(from))};
        poison(g);
        return;
    }
    fuzz_fail("more guarded buffers than guard slots");
}

void fuzz_lift_guards() {
    for (auto& g : guards) {
        if (g.owner != nullptr) unpoison(g);
        g = tail_guard();
    }
}

// The wrappers below stand in front of the fakes through the linker's --wrap option.
// Mangled names: fill_zero(void*, short), dos_key_available().
extern "C" {
void __real__Z9fill_zeroPvs(void* buffer, int16_t count);
int __real__Z17dos_key_availablev();

// Zeroing a guarded buffer is the program's right: the whole buffer ends the guard, a part of it
// keeps the guard where it was.
void __wrap__Z9fill_zeroPvs(void* buffer, int16_t count) {
    for (auto& g : guards) {
        if (g.owner == nullptr) continue;
        uint8_t* start = static_cast<uint8_t*>(buffer);
        if (start < g.owner || start >= g.owner + g.owner_size) continue;
        unpoison(g);
        __real__Z9fill_zeroPvs(buffer, count);
        if (start == g.owner)
            g = tail_guard();
        else
            poison(g);
        return;
    }
    __real__Z9fill_zeroPvs(buffer, count);
}

// A wait for a key that polls an empty keyboard while no time passes would never end: the run
// ends there as a stall, as the virtual PC ends it.
int __wrap__Z17dos_key_availablev() {
    int available = __real__Z17dos_key_availablev();
    if (available || fake.clock_ms != idle_since_clock) {
        idle_polls = 0;
        idle_since_clock = fake.clock_ms;
        return available;
    }
    if (++idle_polls > STALL_POLLS) throw fake_exit{STALL_CODE};
    return 0;
}
}

char* fuzz_place_text(const std::string& text, bool in_tail, std::unique_ptr<char[]>& holder) {
    char* place = command_tail;
    if (in_tail) {
        memset(command_tail, 0, sizeof command_tail);
    } else {
        holder.reset(new char[text.size() + 1]);
        place = holder.get();
    }
    memcpy(place, text.c_str(), text.size() + 1);
    return place;
}

void fuzz_require_whole_echo(const std::string& text, const std::string& head, const std::string& value) {
    std::string whole = value.substr(0, value.find('\0'));
    if (whole.find_first_of("\r\n") != std::string::npos) return;
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
        fuzz_require(text.compare(at + head.size(), whole.size(), whole) == 0 &&
                         text.compare(at + head.size() + whole.size(), 2, "\r\n") == 0,
                     "the echo of the environment value is not the whole value", fuzz_show(whole));
}
