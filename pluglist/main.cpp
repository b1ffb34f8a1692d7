// PLUGLIST's entry point.
#include "frame/output.h"
#include "pluglist/run.h"

extern "C" int main() { end_run(run_pluglist()); }
