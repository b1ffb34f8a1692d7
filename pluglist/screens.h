// The help, alias and errorlevel screens; each ends the run with code 0.
#ifndef PLUGLIST_SCREENS_H
#define PLUGLIST_SCREENS_H

void show_help();
void show_aliases();
void show_errorlevels();

#endif
