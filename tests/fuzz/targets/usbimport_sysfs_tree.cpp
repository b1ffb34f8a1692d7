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
// Under libFuzzer, half the mutations keep the layout and change one entry: its kind, a byte of its
// name, its content to a long number; the other half are libFuzzer's own.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

struct entry {
    uint8_t kind;
    std::string path, content;
};

struct tree_input {
    uint8_t flags = 0;
    std::vector<entry> entries;
};

tree_input read_tree_input(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    tree_input tree;
    tree.flags = in.byte();
    while (!in.empty()) {
        entry e;
        e.kind = in.byte();
        e.path = in.piece(PATH_MAX_BYTES);
        e.content = in.piece(CONTENT_MAX);
        tree.entries.push_back(e);
    }
    return tree;
}

std::string written(const tree_input& tree) {
    std::string out(1, static_cast<char>(tree.flags));
    const auto piece = [&](const std::string& bytes) {
        out += static_cast<char>(bytes.size() & 0xFF);
        out += static_cast<char>(bytes.size() >> 8);
        out += bytes;
    };
    for (const entry& e : tree.entries) {
        out += static_cast<char>(e.kind);
        piece(e.path);
        piece(e.content);
    }
    return out;
}

// One entry changed in a way that keeps the tree a tree.
void change_one_entry(tree_input& tree, std::minstd_rand& random) {
    if (tree.entries.empty() || random() % 8 == 0) {
        tree.flags ^= 1;
        return;
    }
    entry& e = tree.entries[random() % tree.entries.size()];
    switch (random() % 4) {
    case 0: e.kind = static_cast<uint8_t>(random() % 8); break;
    case 1:
        if (!e.path.empty()) e.path[random() % e.path.size()] = static_cast<char>(0x80 + random() % 0x80);
        break;
    case 2: e.content = std::to_string(random()) + std::to_string(random()) + "\n"; break;
    default: e.content.insert(e.content.begin() + static_cast<long>(random() % (e.content.size() + 1)), static_cast<char>(random() % 0x20)); break;
    }
}

}  // namespace

// libFuzzer's own mutator, there only in a libFuzzer build.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size) __attribute__((weak));

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    if (LLVMFuzzerMutate != nullptr && random() % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);
    tree_input tree = read_tree_input(data, size);
    change_one_entry(tree, random);
    const std::string out = written(tree);
    if (out.size() > max_size) return LLVMFuzzerMutate != nullptr ? LLVMFuzzerMutate(data, size, max_size) : size;
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz_scratch_folder sandbox("usbimport_fuzz");
    for (const auto& entry : fs::directory_iterator(sandbox.path)) fs::remove_all(entry.path());
    const tree_input tree = read_tree_input(data, size);
    const bool odd_root = (tree.flags & 1) != 0;
    const fs::path root = fs::path(sandbox.path) / (odd_root ? "r\xFF" : "r");
    fs::create_directory(root);
    for (const entry& e : tree.entries) make_entry(root, e.kind, relative_path(e.path), e.content);
    const std::string shown = sandbox.path + (odd_root ? "/r\\xFF" : "/r");
    fuzz_check_import([&] { return pcsim::import::import_sysfs(root.string()); }, {shown});
    return 0;
}
