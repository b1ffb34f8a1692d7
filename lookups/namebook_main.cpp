// NAMEBOOK.COM's entry point.
#include "frame/output.h"
#include "frame/startup_checks.h"
#include "lookups/namebook.h"

extern const char program_name[] = "NAMEBOOK";

// A text is written whatever the answer, so the exit code is always 0: a caller that looks at it
// learns nothing that the text does not say.
extern "C" int main() {
    run_namebook();
    end_run(0);
}
