// Host files read whole into memory: regular files only, and no more than the reader can use.
#include "pcsim/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pcsim {

namespace {

// Why `path` cannot be opened, in a user's words.
std::string open_problem(int error) {
    switch (error) {
    case ENOENT: return "no such file";
    case ENOTDIR: return "no such file (a part of its path is no folder)";
    case EACCES:
    case EPERM: return "permission denied";
    case ELOOP: return "its symbolic links go round in a loop";
    default: return std::strerror(error);
    }
}

std::string kind_problem(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

// The open descriptor of the regular file `path`, or -1 with `problem` set. A FIFO is opened
// without waiting for a writer (and then refused), so that nothing blocks.
int open_regular(const std::string& path, std::string& problem, bool& not_regular, bool* missing = nullptr) {
    not_regular = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        struct stat st {};
        // A FIFO or device that refuses a reader, or a folder that cannot be opened, is still told by its kind.
        if (errno != ENOENT && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            not_regular = true;
            problem = kind_problem(st.st_mode);
        } else {
            problem = open_problem(errno);
        }
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        not_regular = true;
        problem = kind_problem(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Up to `limit` bytes from `fd`; false on a read error.
bool read_up_to(int fd, size_t limit, std::vector<uint8_t>& data, std::string& problem) {
    uint8_t buf[65536];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - data.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_host_file(const std::string& path, size_t limit, bool* not_regular) {
    std::string problem;
    bool other = false;
    const int fd = open_regular(path, problem, other);
    if (not_regular) *not_regular = other;
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> data;
    const bool read = read_up_to(fd, limit, data, problem);
    ::close(fd);
    if (!read) return std::nullopt;
    return data;
}

host_file_bytes read_regular_file(const std::string& path, size_t limit) {
    host_file_bytes out;
    bool not_regular = false;
    const int fd = open_regular(path, out.problem, not_regular, &out.missing);
    if (fd < 0) return out;
    // One byte past the limit tells a file that is too long from one that just fits.
    const size_t wanted = limit == SIZE_MAX ? limit : limit + 1;
    const bool read = read_up_to(fd, wanted, out.data, out.problem);
    ::close(fd);
    if (read && out.data.size() > limit) {
        out.problem = "longer than " + std::to_string(limit) + " bytes";
    }
    if (!out.problem.empty()) out.data.clear();
    return out;
}

}  // namespace pcsim
