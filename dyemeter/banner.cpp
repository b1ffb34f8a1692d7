// DYEMETER's banner.
#include "dyemeter/banner.h"

#include "frame/output.h"

// Writes three lines through write_text; the first call leaves its line open, so the version
// follows the name.
void show_banner() {
    write_text("DYEMETER");
    write_text(" 0.01, free to copy and to use, with no warranty.\n");
    write_text("Printer Ink Fill Percentage Display Program for DOS.\n");
    write_text("Works with many Epson- and HP-compatible Printers.\n");
}
