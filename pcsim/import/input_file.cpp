// The files an importer reads: regular files only, each no longer than what it can hold.
#include "pcsim/import/input_file.h"

#include <cstdio>

#include "pcsim/host_file.h"
#include "pcsim/import/bus_import.h"

namespace pcsim::import {

// Wraps the bounded file reader for importers, turning its problem text into an import_error and
// its bytes into a string. The three readers differ in what they accept: a missing file is an
// empty optional here and an error in read_input_file, while standard input is read in blocks
// until its end.
std::optional<std::string> read_input_file_if_there(const std::string& path, size_t limit) {
    const host_file_bytes file = read_regular_file(path, limit);
    // Tested before `problem`, which is set for a missing file too.
    if (file.missing) return std::nullopt;
    if (!file.problem.empty()) throw import_error(path, "cannot be read: " + file.problem);
    return std::string(file.data.begin(), file.data.end());
}

std::string read_input_file(const std::string& path, size_t limit) {
    const host_file_bytes file = read_regular_file(path, limit);
    if (!file.problem.empty()) throw import_error(path, "cannot be read: " + file.problem);
    return std::string(file.data.begin(), file.data.end());
}

std::string read_standard_input(const std::string& name, size_t limit) {
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) {
        // Checked before appending, so the text does not grow past the limit; input of exactly
        // `limit` bytes passes.
        if (text.size() + n > limit) throw import_error(name, "cannot be read: longer than " + std::to_string(limit) + " bytes");
        text.append(buf, n);
    }
    // fread gives 0 both at the end and on an error; this tells them apart, so a partial text is
    // not taken for a whole one.
    if (std::ferror(stdin)) throw import_error(name, "cannot be read");
    return text;
}

}  // namespace pcsim::import
