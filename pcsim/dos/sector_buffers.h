// DOS's sector buffers as a model: which 512-byte sectors of the files a run reads from disk.
#ifndef PCSIM_DOS_SECTOR_BUFFERS_H
#define PCSIM_DOS_SECTOR_BUFFERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace pcsim {

constexpr uint32_t SECTOR_SIZE = 512;
// BUFFERS= of a DOS machine: the most and the least it takes, and what the machine has unless its
// file says otherwise.
constexpr uint16_t SECTOR_BUFFERS_MIN = 1;
constexpr uint16_t SECTOR_BUFFERS_MAX = 99;
constexpr uint16_t SECTOR_BUFFERS_DEFAULT = 20;

// A DOS moves a sector that a transfer covers whole, within the file, straight between the disk and
// the program's memory, and every other sector through one of its buffers: a sector a buffer holds
// costs no read, one it does not hold is read into a buffer. That buffer is the one used least
// recently, unless a buffer holds a file's last sector from a read that ended there: DOS expects no
// reuse of such a sector and gives its buffer first (FreeDOS does so). Sectors are told apart by the
// file (its DOS path) and their number in it; directories and the FAT are left out (a small disk
// keeps them in its buffers).
class sector_buffers {
public:
    explicit sector_buffers(uint16_t count = SECTOR_BUFFERS_DEFAULT) : count_(count) {}

    // A read of `length` bytes (as asked, also past the end) from `position` of a file of
    // `file_size` bytes: only its sectors below the end are read.
    void read(const std::string& file, uint32_t file_size, uint32_t position, uint32_t length);
    // A write: a sector it covers in part must be in a buffer first (a miss reads it).
    void write(const std::string& file, uint32_t position, uint32_t length);
    // A program load of a file of `file_size` bytes: the header is read first (`header_bytes`),
    // then the load module from `module_offset`, `module_size` bytes (a .COM program's from 0 to
    // its end: its last part-sector comes through a buffer, as any read's that ends the file).
    void load(const std::string& file, uint32_t file_size, uint32_t header_bytes, uint32_t module_offset,
              uint32_t module_size);

    uint16_t count() const { return count_; }
    uint64_t sectors_read() const { return sectors_read_; }

private:
    struct held_sector {
        std::string file;
        uint32_t number;
        bool given_first;  // the file's last sector, from a read that ended there
    };
    void through_buffer(const std::string& file, uint32_t number, bool ends_file);
    // The sectors of a read or a write, up to `end_of_file` (a write has none), whole or through a buffer.
    void transfer(const std::string& file, uint64_t end_of_file, uint32_t position, uint64_t length, bool reading);

    uint16_t count_;
    std::vector<held_sector> held_;  // the buffers' sectors, the one used last first
    uint64_t sectors_read_ = 0;
};

}  // namespace pcsim

#endif
