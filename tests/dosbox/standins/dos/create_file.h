// Creating a file through DOS, for the helpers that leave their results in files.
#ifndef TESTS_DOSBOX_STANDINS_DOS_CREATE_FILE_H
#define TESTS_DOSBOX_STANDINS_DOS_CREATE_FILE_H

#include <stdint.h>

// INT 21h AH=3Ch with no attributes: an empty file (an existing one is cut to 0). 1 and the handle
// on success.
int create_file(const char* path, uint16_t* handle);

#endif
