// The sysfs reader of usbimport and `pcsim --machine host:ROOT` over a made-up file system that
// serves regular files, folders, links, FIFOs without a writer, endless devices and names that are
// not UTF-8.
//
// Input: a flag byte (bit 0: the root folder's own name is not UTF-8), then entries to the end of
// the input, each a kind byte, a counted path (a 16-bit length, then the bytes; taken apart at "/",
// with empty, "." and ".." parts dropped) and a counted content:
//   0 a regular file holding the content      1 a folder
//   2 a symbolic link to the content (a link that leads out of the root is not made)
//   3 a FIFO that nobody writes               4, 5, 6 a link to /dev/zero, /dev/null, /dev/urandom
//   7 a regular file of the content repeated past a megabyte
// Promise (import_check.h): a bus whose machine file reads back as that bus, or a refusal of one
// printable UTF-8 line that names a file under the root. Any other exception, a crash or a hang
// (a read of a FIFO or of an endless device) is a fault.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pcsim/import/sysfs_bus.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/import_check.h"
#include "tests/fuzz/pcsim_sandbox.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PATH_MAX_BYTES = 200;
constexpr size_t CONTENT_MAX = 4096;
constexpr size_t LARGE_FILE_BYTES = (1u << 20) + 1;

// The path's parts that name an entry below the root.
fs::path relative_path(const std::string& text) {
    fs::path out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos) slash = text.size();
        std::string part = text.substr(start, slash - start);
        for (char& c : part) c = c == 0 ? '_' : c;
        if (!part.empty() && part != "." && part != "..") out /= part;
        start = slash + 1;
    }
    return out;
}

// True when the link at `link` (below `root`) that names `target` stays below `root`.
bool stays_inside(const fs::path& root, const fs::path& link, const std::string& target) {
    if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos) return false;
    const fs::path resolved = (link.parent_path() / target).lexically_normal();
    const fs::path inside = resolved.lexically_relative(root);
    return !inside.empty() && *inside.begin() != "..";
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void make_entry(const fs::path& root, uint8_t kind, const fs::path& relative, const std::string& content) {
    if (relative.empty()) return;
    const fs::path path = root / relative;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec || fs::exists(fs::symlink_status(path, ec))) return;
    switch (kind % 8) {
    case 0: write_file(path, content); break;
    case 1: fs::create_directory(path, ec); break;
    case 2:
        if (stays_inside(root, path, content)) fs::create_symlink(content, path, ec);
        break;
    case 3: mkfifo(path.c_str(), 0600); break;
    case 4: fs::create_symlink("/dev/zero", path, ec); break;
    case 5: fs::create_symlink("/dev/null", path, ec); break;
    case 6: fs::create_symlink("/dev/urandom", path, ec); break;
    default: {
        std::string large = content.empty() ? std::string("1") : content;
        while (large.size() < LARGE_FILE_BYTES) large += large;
        write_file(path, large);
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_scratch_folder sandbox("usbimport_fuzz");
    for (const auto& entry : fs::directory_iterator(sandbox.path)) fs::remove_all(entry.path());
    fuzz_input in(data, size);
    const bool odd_root = (in.byte() & 1) != 0;
    const fs::path root = fs::path(sandbox.path) / (odd_root ? "r\xFF" : "r");
    fs::create_directory(root);
    while (!in.empty()) {
        const uint8_t kind = in.byte();
        const fs::path relative = relative_path(in.piece(PATH_MAX_BYTES));
        make_entry(root, kind, relative, in.piece(CONTENT_MAX));
    }
    const std::string shown = sandbox.path + (odd_root ? "/r\\xFF" : "/r");
    fuzz_check_import([&] { return pcsim::import::import_sysfs(root.string()); }, {shown});
    return 0;
}
