// The sector buffers: whole sectors straight to memory, the rest through buffers used least recently.
#include "pcsim/dos/sector_buffers.h"

#include <algorithm>

namespace pcsim {

void sector_buffers::through_buffer(const std::string& file, uint32_t number) {
    auto found = std::find(held_.begin(), held_.end(), sector{file, number});
    if (found != held_.end()) {
        std::rotate(held_.begin(), found, found + 1);
        return;
    }
    ++sectors_read_;
    held_.insert(held_.begin(), sector{file, number});
    if (held_.size() > count_) held_.pop_back();
}

void sector_buffers::transfer(const std::string& file, uint64_t end_of_file, uint32_t position, uint64_t length) {
    const uint64_t end = position + length;
    for (uint64_t start = position / SECTOR_SIZE * SECTOR_SIZE; start < end && start < end_of_file;
         start += SECTOR_SIZE) {
        if (position <= start && start + SECTOR_SIZE <= end) ++sectors_read_;
        else through_buffer(file, static_cast<uint32_t>(start / SECTOR_SIZE));
    }
}

void sector_buffers::read(const std::string& file, uint32_t file_size, uint32_t position, uint32_t length) {
    transfer(file, file_size, position, length);
}

void sector_buffers::write(const std::string& file, uint32_t position, uint32_t length) {
    const uint64_t end = static_cast<uint64_t>(position) + length;
    for (uint64_t start = position / SECTOR_SIZE * SECTOR_SIZE; start < end; start += SECTOR_SIZE)
        if (position > start || start + SECTOR_SIZE > end) through_buffer(file, static_cast<uint32_t>(start / SECTOR_SIZE));
}

void sector_buffers::load(const std::string& file, uint32_t file_size, uint32_t header_bytes, uint32_t module_offset,
                          uint32_t module_size, bool whole_sectors) {
    transfer(file, file_size, 0, std::min(header_bytes, file_size));
    uint64_t asked = whole_sectors ? (static_cast<uint64_t>(module_size) + SECTOR_SIZE - 1) / SECTOR_SIZE * SECTOR_SIZE
                                   : module_size;
    transfer(file, file_size, module_offset, asked);
}

}  // namespace pcsim
