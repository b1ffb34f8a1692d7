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

// A host file read whole, or why it was not: "no such file", "permission denied", "a folder, not a
// file", "a FIFO (named pipe), not a regular file", "a device, not a regular file", "longer than N
// bytes", or the system's reason.
struct host_file_bytes {
    std::vector<uint8_t> data;
    std::string problem;   // empty when the file was read
    bool missing = false;  // nothing has the name (or a link of that name leads nowhere)
};

// The whole of the regular file `path` (also behind a symbolic link) when it holds at most `limit`
// bytes. Nothing else is read: a FIFO is opened without waiting for a writer and refused, a device
// is refused before its first byte, a longer file is refused after `limit` + 1 bytes.
host_file_bytes read_regular_file(const std::string& path, size_t limit);

}  // namespace pcsim

#endif
