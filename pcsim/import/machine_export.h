// The machine file of an imported bus, written whole or not at all.
#ifndef PCSIM_IMPORT_MACHINE_EXPORT_H
#define PCSIM_IMPORT_MACHINE_EXPORT_H

#include <string>

#include "pcsim/import/bus_import.h"

namespace pcsim::import {

// {"description", "notes", "usb_host"}. Throws std::logic_error when the text would not read back as
// the same bus (a fault of the writer, not of the input).
std::string machine_text(const bus_import& imported);

// Writes `text` to `path` so that nothing is lost or replaced that should not be, throwing
// import_error naming `path`:
// - a missing name or a regular file (also behind a symbolic link, which stays): a temporary file
//   beside it, renamed over it when whole, so a failure leaves the old file as it was; a replaced
//   file keeps its permission bits;
// - a FIFO or a character device (a terminal, /dev/null, /dev/stdout): written into as a shell's ">"
//   does (a FIFO waits for its reader), never replaced;
// - anything else (a folder, a block device, a socket): refused, untouched.
void write_output_file(const std::string& path, const std::string& text);

}  // namespace pcsim::import

#endif
