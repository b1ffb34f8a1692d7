// The machine file of an imported bus, written whole or not at all.
#ifndef PCSIM_IMPORT_MACHINE_EXPORT_H
#define PCSIM_IMPORT_MACHINE_EXPORT_H

#include <string>

#include "pcsim/import/bus_import.h"

namespace pcsim::import {

// {"description", "notes", "usb_host"}. Throws import_error when the text would not read back as the same bus.
std::string machine_text(const bus_import& imported);

// Writes `text` to a temporary file beside `path` and renames it over `path`; throws import_error naming the file.
void write_whole_file(const std::string& path, const std::string& text);

}  // namespace pcsim::import

#endif
