// PLUGLIST's name (that of its environment variable and of its block) and its banner.
#ifndef PLUGLIST_BANNER_H
#define PLUGLIST_BANNER_H

extern const char program_name[];

// Only when a command shell started the program.
void show_banner();

#endif
