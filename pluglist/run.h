// PLUGLIST's run from start-up to its return code.
#ifndef PLUGLIST_RUN_H
#define PLUGLIST_RUN_H

#include <stdint.h>

// The whole run; gives the return code (a missing driver ends the run itself with 3).
uint8_t run_pluglist();

#endif
