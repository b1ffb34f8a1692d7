// Broken promises of a fuzz target: reported in a form run_fuzz.py finds, then an abort.
#include "tests/fuzz/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

void fuzz_fail(const char* what, const std::string& detail) {
    fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n%s\n", what, detail.c_str());
    abort();
}

std::string fuzz_show(const std::string& bytes) {
    std::string out;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}
