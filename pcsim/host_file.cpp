// Host files read whole into memory: regular files only, and no more than the reader can use.
#include "pcsim/host_file.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace pcsim {

std::optional<std::vector<uint8_t>> read_host_file(const std::string& path, size_t limit, bool* not_regular) {
    if (not_regular) *not_regular = false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        if (not_regular) *not_regular = true;
        return std::nullopt;
    }
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t buf[4096];
    while (data.size() < limit) {
        const size_t n = std::fread(buf, 1, std::min(sizeof buf, limit - data.size()), in);
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return std::nullopt;
    return data;
}

}  // namespace pcsim
