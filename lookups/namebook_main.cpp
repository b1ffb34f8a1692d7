// NAMEBOOK.COM's entry point.
#include "lookups/lookup_io.h"
#include "lookups/namebook.h"

extern "C" int main() {
    run_namebook();
    // The start-up code ends the run with main's return code, as a DOS exit of its own would.
    return LOOKUP_EXIT_CODE;
}
