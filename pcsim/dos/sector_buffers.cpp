// The sector buffers: whole sectors straight to memory, the rest through buffers used least recently.
#include "pcsim/dos/sector_buffers.h"

#include <algorithm>

namespace pcsim {

void sector_buffers::through_buffer(const std::string& file, uint32_t number, bool ends_file) {
    auto found = std::find_if(held_.begin(), held_.end(),
                              [&](const held_sector& h) { return h.number == number && h.file == file; });
    if (found != held_.end()) {
        found->given_first = ends_file;
        std::rotate(held_.begin(), found, found + 1);
        return;
    }
    ++sectors_read_;
    // A buffer given first goes even while others are unused; of several, the one used least recently.
    auto given = std::find_if(held_.rbegin(), held_.rend(), [](const held_sector& h) { return h.given_first; });
    if (given != held_.rend()) held_.erase(std::next(given).base());
    else if (held_.size() >= count_) held_.pop_back();
    held_.insert(held_.begin(), held_sector{file, number, ends_file});
}

void sector_buffers::transfer(const std::string& file, uint64_t end_of_file, uint32_t position, uint64_t length,
                              bool reading) {
    const uint64_t end = std::min<uint64_t>(position + length, end_of_file);
    for (uint64_t start = position / SECTOR_SIZE * SECTOR_SIZE; start < end; start += SECTOR_SIZE) {
        if (position <= start && start + SECTOR_SIZE <= end) {
            if (reading) ++sectors_read_;  // a whole sector written goes straight to the disk, unread
        } else through_buffer(file, static_cast<uint32_t>(start / SECTOR_SIZE), reading && end == end_of_file &&
                                                                                  start + SECTOR_SIZE >= end);
    }
}

void sector_buffers::read(const std::string& file, uint32_t file_size, uint32_t position, uint32_t length) {
    transfer(file, file_size, position, length, true);
}

void sector_buffers::write(const std::string& file, uint32_t position, uint32_t length) {
    transfer(file, UINT64_MAX, position, length, false);
}

void sector_buffers::load(const std::string& file, uint32_t file_size, uint32_t header_bytes, uint32_t module_offset,
                          uint32_t module_size) {
    transfer(file, file_size, 0, std::min(header_bytes, file_size), true);
    transfer(file, file_size, module_offset, module_size, true);
}

}  // namespace pcsim
