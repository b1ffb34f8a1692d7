// Start-up checks of the DOS environment: parent shell, own block name, banner, Windows NT.
#ifndef FRAME_STARTUP_CHECKS_H
#define FRAME_STARTUP_CHECKS_H

#include <stdint.h>

// Each program defines its 8-character name ("PLUGLIST", "DYEMETER") and its banner.
extern const char program_name[];
void show_banner();

extern uint16_t started_from_shell;

void check_parent_shell();
void stamp_own_name();
void refuse_windows_nt();

#endif
