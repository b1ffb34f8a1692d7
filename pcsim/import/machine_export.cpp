// The machine file of an imported bus: the bus through the machine file's own writer, checked by its reader.
#include "pcsim/import/machine_export.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/usb_bus_config.h"
#include "pcsim/devices/usb_bus_writer.h"

namespace pcsim::import {

namespace {

[[noreturn]] void cannot_write(const std::string& path, const std::string& why) { throw import_error(path, why); }

// All of `text` to `fd`; false with errno set when a write fails.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Into a FIFO or a character device as a shell's ">" writes: opened (a FIFO waits for its reader),
// written, closed; nothing replaces the node.
void write_into_node(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) cannot_write(path, std::string("cannot be opened: ") + std::strerror(errno));
    const bool ok = write_all(fd, text);
    const int error = errno;
    if (close(fd) != 0 && ok) cannot_write(path, std::string("cannot write: ") + std::strerror(errno));
    if (!ok) cannot_write(path, std::string("cannot write: ") + std::strerror(error));
}

// A new file beside `target`, renamed over it when whole: `target` is a regular file (which keeps
// its permission bits) or not there (which gets those of any new file).
void replace_file(const std::string& shown, const std::string& target, const struct stat* existing, const std::string& text) {
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) cannot_write(shown, std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
    mode_t mode = 0;
    if (existing != nullptr) {
        mode = existing->st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp makes the file 0600.
    const bool ok = write_all(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const std::string reason = std::strerror(errno);
    if (close(fd) != 0 || !ok || rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string why = ok ? std::strerror(errno) : reason;
        unlink(temporary.c_str());
        cannot_write(shown, "cannot write: " + why);
    }
}

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISBLK(mode)) return "a block device (a disk)";
    if (S_ISSOCK(mode)) return "a socket";
    return "neither a file, a FIFO nor a character device";
}

}  // namespace

std::string machine_text(const bus_import& imported) {
    nlohmann::ordered_json machine;
    machine["description"] = imported.description;
    machine["notes"] = imported.notes;
    machine["usb_host"] = devices::write_usb_bus(imported.bus);
    const std::string text = devices::format_machine_json(machine);
    try {
        const devices::usb_bus back = devices::read_usb_bus(nlohmann::json::parse(text).at("usb_host"));
        if (!(back == imported.bus)) throw std::logic_error("the written usb_host section reads back as another bus");
    } catch (const devices::config_error& e) {
        throw std::logic_error(std::string("the written usb_host section is refused by the reader: ") + e.what());
    }
    return text;
}

void write_output_file(const std::string& path, const std::string& text) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) cannot_write(path, std::string("cannot be looked at: ") + std::strerror(errno));
        replace_file(path, path, nullptr, text);
        return;
    }
    std::string target = path;
    if (S_ISLNK(st.st_mode)) {
        // Through a link, the file it names is replaced and the link stays.
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) cannot_write(path, std::string("a symbolic link that cannot be followed: ") + std::strerror(errno));
        target = resolved;
        std::free(resolved);
        if (stat(target.c_str(), &st) != 0) cannot_write(path, std::string("cannot be looked at: ") + std::strerror(errno));
    }
    if (S_ISREG(st.st_mode)) {
        replace_file(path, target, &st, text);
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        write_into_node(path, text);
    } else {
        cannot_write(path, kind_of(st.st_mode) + ": the machine file goes only into a regular file, a FIFO or a character device");
    }
}

}  // namespace pcsim::import
