// PLUGLIST's name and its banner, shown only when a command shell started it.
#include "pluglist/banner.h"

#include "frame/output.h"
#include "frame/startup_checks.h"

const char program_name[] = "PLUGLIST";

void show_banner() {
    if (!started_from_shell) return;
    write_text("PLUGLIST 0.05, lists the devices on USB hosts; free to copy.\n");
    write_text("Program to display information about Devices");
    write_text(" attached to the USB Host(s).\n");
}
