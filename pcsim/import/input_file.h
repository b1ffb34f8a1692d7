// The files an importer reads: regular files only, each no longer than what it can hold.
#ifndef PCSIM_IMPORT_INPUT_FILE_H
#define PCSIM_IMPORT_INPUT_FILE_H

#include <cstddef>
#include <optional>
#include <string>

namespace pcsim::import {

// `lsusb -v` of a machine with hundreds of devices is a few megabytes.
constexpr size_t LSUSB_TEXT_MAX = size_t{16} << 20;

// The whole regular file `path` (also behind a link) of at most `limit` bytes; throws import_error
// "PATH: cannot be read: WHY" (no such file, permission denied, a folder, a FIFO, a device, too long).
std::string read_input_file(const std::string& path, size_t limit);
// The same, but nullopt when nothing has the name.
std::optional<std::string> read_input_file_if_there(const std::string& path, size_t limit);
// Standard input to its end, refused past `limit` bytes.
std::string read_standard_input(const std::string& name, size_t limit);

}  // namespace pcsim::import

#endif
