// Broken promises of a fuzz target: reported in a form run_fuzz.py finds, then an abort.
#ifndef TESTS_FUZZ_FUZZ_CHECK_H
#define TESTS_FUZZ_FUZZ_CHECK_H

#include <string>

// Reports the broken promise and aborts, so libFuzzer keeps the input.
[[noreturn]] void fuzz_fail(const char* what, const std::string& detail = std::string());
inline void fuzz_require(bool holds, const char* what, const std::string& detail = std::string()) {
    if (!holds) fuzz_fail(what, detail);
}

// The printable form of a byte string for failure messages.
std::string fuzz_show(const std::string& bytes);

#endif
