// NAMEBOOK: writes the name of a PCI or USB vendor, 40 columns wide, from NAMEBOOK.DAT beside it.
#ifndef LOOKUPS_NAMEBOOK_H
#define LOOKUPS_NAMEBOOK_H

#include <stdint.h>

constexpr uint16_t VENDOR_COLUMNS = 40;
constexpr char BOOK_FILE_NAME[] = "NAMEBOOK.DAT";

// The fixed texts written in place of a name.
constexpr char TEXT_UNKNOWN_VENDOR[] = "Unknown Vendor ID";
constexpr char TEXT_BOOK_MISSING[] = "NAMEBOOK.DAT not found";
constexpr char TEXT_BOOK_DAMAGED[] = "NAMEBOOK.DAT is damaged";
constexpr char TEXT_NAMEBOOK_USAGE[] = "Usage: NAMEBOOK PCI|USB nnnnh";

// The whole run, from the command tail ("PCI 8086h", "USB 046Dh", each optionally followed by a
// call-back address) to the text written.
void run_namebook();

#endif
