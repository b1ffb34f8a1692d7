// NAMEBOOK.COM's entry point.
#include "frame/startup_checks.h"
#include "lookups/lookup_io.h"
#include "lookups/namebook.h"

extern const char program_name[] = "NAMEBOOK";

extern "C" int main() {
    run_namebook();
    end_lookup();
}
