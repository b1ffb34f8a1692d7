// Host files read whole into memory: regular files only, and no more than the reader can use.
#ifndef PCSIM_HOST_FILE_H
#define PCSIM_HOST_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim {

// What DOS can load of a program: an EXE header counts at most FFFFh pages of 512 bytes (more
// of the file is overlay data the loader leaves alone), and a .COM is far smaller.
constexpr size_t DOS_PROGRAM_FILE_MAX = 0xFFFFu * 512u;
// A DOS file's size is a 32-bit count.
constexpr size_t DOS_FILE_MAX = 0xFFFFFFFFu;

// The first `limit` bytes of the host file `path`; nullopt for a file that cannot be opened or
// read, and for a folder, a device, a pipe or a socket (also behind a symbolic link), which sets
// `not_regular`. Only a regular file is opened: a pipe would block, a device could give bytes
// without end.
std::optional<std::vector<uint8_t>> read_host_file(const std::string& path, size_t limit, bool* not_regular = nullptr);

}  // namespace pcsim

#endif
