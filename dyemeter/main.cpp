// DYEMETER's entry point.
#include "dyemeter/run.h"

extern "C" int main() { run_dyemeter(); }
