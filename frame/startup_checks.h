// Start-up checks of the DOS environment: parent shell, own block name, Windows NT.
#ifndef FRAME_STARTUP_CHECKS_H
#define FRAME_STARTUP_CHECKS_H

#include <stdint.h>

extern uint16_t started_from_shell;

void check_parent_shell();
// Writes the program's name (8 characters, no NUL needed) over the owner name of its own block.
void stamp_own_name(const char* program_name);
void refuse_windows_nt();

#endif
