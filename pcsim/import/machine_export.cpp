// The machine file of an imported bus: the bus through the machine file's own writer, checked by its reader.
#include "pcsim/import/machine_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/usb_bus_config.h"
#include "pcsim/devices/usb_bus_writer.h"

namespace pcsim::import {

// Turns an imported bus into machine file text and puts text on disk. machine_text builds the
// JSON, reads its own output back and compares the result with the bus it started from, so a
// caller gets text only when the round trip came out equal. write_whole_file fills a temporary
// file and renames it as the last step, so until then `path` keeps what it held.
std::string machine_text(const bus_import& imported) {
    nlohmann::ordered_json machine;
    machine["description"] = imported.description;
    machine["notes"] = imported.notes;
    machine["usb_host"] = devices::write_usb_bus(imported.bus);
    const std::string text = devices::format_machine_json(machine);
    try {
        const devices::usb_bus back = devices::read_usb_bus(nlohmann::json::parse(text).at("usb_host"));
        if (!(back == imported.bus)) throw import_error("the written usb_host section reads back as another bus");
    } catch (const devices::config_error& e) {
        throw import_error(std::string("the written usb_host section is refused by the reader: ") + e.what());
    }
    return text;
}

void write_whole_file(const std::string& path, const std::string& text) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) throw import_error(path + ": cannot create a temporary file beside it: " + std::strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal that arrives before a byte is written is no error, and `done` still marks where
        // to go on.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Copied first, because close and unlink may overwrite errno.
            const std::string reason = std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            throw import_error(path + ": cannot write: " + reason);
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file 0600; a machine file is as readable as any other file the user writes.
    const mode_t mask = umask(0);
    umask(mask);
    // The data is forced to disk before the rename, so a crash does not leave the final name on a
    // file without its bytes.
    const bool ok = fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    const std::string reason = std::strerror(errno);
    if (close(fd) != 0 || !ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        throw import_error(path + ": cannot write: " + (ok ? std::strerror(errno) : reason.c_str()));
    }
}

}  // namespace pcsim::import
