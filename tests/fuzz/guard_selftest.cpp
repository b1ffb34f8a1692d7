// Proves that the sanitizers of the fuzz builds see the faults the targets are there to find.
//   guard_selftest global   writes one byte past a static array (as a buffer overrun would)
//   guard_selftest tail     reads a byte behind a guarded text (as a read past its end would)
// Each must die with the sanitizer's report; CTest looks for it.
#include <cstdio>
#include <cstring>

#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr size_t BUFFER_SIZE = 126;
char static_buffer[BUFFER_SIZE];
char neighbour[BUFFER_SIZE];
}  // namespace

int main(int argc, char** argv) {
    // Not known to the compiler, so the access is not folded away.
    volatile size_t past_end = BUFFER_SIZE + static_cast<size_t>(argc) - 2;
    if (argc == 2 && strcmp(argv[1], "global") == 0) {
        // Through a pointer, as the programs reach their buffers, so that only the address counts.
        char* buffer = static_buffer;
        buffer[past_end] = 1;
    } else if (argc == 2 && strcmp(argv[1], "tail") == 0) {
        strcpy(static_buffer, "IQ:3C;");
        fuzz_guard_tail(static_buffer, BUFFER_SIZE, static_buffer + strlen(static_buffer) + 1);
        volatile char behind = static_buffer[strlen(static_buffer) + 1 + static_cast<size_t>(argc) - 2];
        (void)behind;
    } else {
        fprintf(stderr, "usage: guard_selftest global|tail\n");
        return 2;
    }
    printf("no fault seen (%d)\n", neighbour[0]);
    return 0;
}
