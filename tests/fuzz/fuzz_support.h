// What every fuzz target shares: a fresh fake machine, guards around static buffers, checks.
#ifndef TESTS_FUZZ_FUZZ_SUPPORT_H
#define TESTS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/fuzz/fuzz_check.h"

// The longest value an environment can hold: 32 KiB of strings, the variable alone in them
// ("PLUGLIST=" or "DYEMETER=", the value, its NUL and the empty string that ends them).
constexpr size_t ENVIRONMENT_VALUE_LIMIT = 0x8000 - 9 - 2;

// Return code of the fake machine when a run waits for a key that will never come.
constexpr uint8_t STALL_CODE = 0xFF;

// Each target defines this one entry point; libFuzzer or the replay driver calls it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Every logic target's start: a fresh fake machine (fake_reset) with the console as `stdout_kind`
// picks it (0 a 25-row colour console, 1 a file, 2 the NUL device, 3 a 50-row console, 4 a
// monochrome console); then the program's driver fake made fresh on it by `reset_driver`
// (fake_xps_reset, fuzz_usb_reset; none for the frame alone), the logic's console state detected
// again and the call-back address cleared.
void fuzz_start(uint8_t stdout_kind, void (*reset_driver)());
// `count` keys for MORE prompts and questions, taken from `keys`, repeated as needed.
void fuzz_give_keys(const std::string& keys, size_t count);

// Guards the bytes [from, owner + owner_size) of a static buffer: any read or write there is a
// fault (under AddressSanitizer). fill_zero of the whole owner lifts the guard; fill_zero of a
// part of it keeps the guard on what it covers.
void fuzz_guard_tail(void* owner, size_t owner_size, const void* from);
// Lifts every guard; each target calls it before it returns.
void fuzz_lift_guards();

// Places `text` where a scanner reads it: in the command tail buffer (zeroed first) when
// `in_tail`, else in an exact-size copy held by `holder`, so a read behind its NUL is seen.
char* fuzz_place_text(const std::string& text, bool in_tail, std::unique_ptr<char[]>& holder);

// When `text` holds `head`, what follows it must be the whole environment `value` (the bytes up to
// its first zero). Values with line ends are left out: a MORE prompt may stand between their lines.
void fuzz_require_whole_echo(const std::string& text, const std::string& head, const std::string& value);

#endif
