// DYEMETER's banner, shown on every run.
#ifndef DYEMETER_BANNER_H
#define DYEMETER_BANNER_H

void show_banner();

#endif
