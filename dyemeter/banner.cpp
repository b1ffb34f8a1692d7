// DYEMETER's name and banner.
#include "frame/output.h"
#include "frame/startup_checks.h"

// The name of the program and of its environment variable.
extern const char program_name[] = "DYEMETER";

void show_banner() {
    write_text(program_name);
    write_text(" 0.01, free to copy and to use, with no warranty.\n");
    write_text("Printer Ink Fill Percentage Display Program for DOS.\n");
    write_text("Works with many Epson- and HP-compatible Printers.\n");
}
