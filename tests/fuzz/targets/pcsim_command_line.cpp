// pcsim's command line on any argument vector, with a short run of what it names.
//
// Input: the arguments after "pcsim", each ended by a zero byte (the last one by the input's end),
// at most ARGUMENTS_MAX of them. An input with an argument that is absolute or holds ".." is
// skipped, so that whatever a run names, reads or writes stays in the sandbox folder
// (pcsim_sandbox.h), the working folder while the input runs.
// The run: read_command_line; when it accepts and neither --help nor --version is asked,
// run_command_line with the budget cut to RUN_BUDGET instructions and standard output and error
// in temporary files.
// Promises: a refusal is one line of at most MESSAGE_LIMIT bytes, and so is the "pcsim: " line
// of a failed run; a run that ends with any status but 125 has made every output file its
// command line names (--stdout-file, --trace, --stats, --screen-log, --png), so that it is
// there and no folder. Any other exception out of either call, a crash or a hang is a fault.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "pcsim/command_line.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/pcsim_sandbox.h"

namespace {
constexpr size_t ARGUMENTS_MAX = 24;
constexpr uint64_t RUN_BUDGET = 100'000;
constexpr size_t MESSAGE_LIMIT = 1024;

std::vector<std::string> split_arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    if (size == 0) return args;
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            arg += static_cast<char>(data[i]);
            continue;
        }
        args.push_back(arg);
        arg.clear();
    }
    args.push_back(arg);
    return args;
}

void require_one_short_line(const std::string& message, const char* what) {
    fuzz_require(message.find_first_of("\r\n") == std::string::npos && message.size() <= MESSAGE_LIMIT, what,
                 std::to_string(message.size()) + " bytes: " + fuzz_show(message.substr(0, MESSAGE_LIMIT)));
}

std::string contents_of(FILE* f) {
    std::fflush(f);
    std::string text;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

// The working folder while one input runs; the one before comes back at the end.
class working_folder {
public:
    explicit working_folder(const std::string& path) : before_(open(".", O_RDONLY | O_DIRECTORY)) {
        fuzz_require(before_ >= 0 && chdir(path.c_str()) == 0, "cannot enter the sandbox", path);
    }
    ~working_folder() {
        if (fchdir(before_) != 0) fuzz_fail("cannot leave the sandbox");
        close(before_);
    }
    working_folder(const working_folder&) = delete;
    working_folder& operator=(const working_folder&) = delete;

private:
    int before_;
};

void check_run(pcsim::command_line line) {
    std::vector<std::string> outputs;
    for (const auto* named : {&line.config.stdout_file, &line.config.trace_file, &line.config.stats_file,
                              &line.config.screen_log, &line.png_file})
        if (*named) outputs.push_back(**named);
    line.config.budget = std::min(line.config.budget, RUN_BUDGET);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    fuzz_require(out && err, "no temporary files");
    const int status = pcsim::run_command_line(std::move(line), out, err);
    const std::string errors = contents_of(err);
    std::fclose(out);
    std::fclose(err);
    const size_t failure = errors.rfind("pcsim: ");
    if (failure != std::string::npos) {
        std::string last = errors.substr(failure);
        fuzz_require(!last.empty() && last.back() == '\n', "the failure line does not end the output", fuzz_show(last));
        last.pop_back();
        require_one_short_line(last, "the failure is not one short line");
    }
    if (status == pcsim::EXIT_PCSIM_FAILURE) return;
    for (const std::string& file : outputs) {
        std::error_code ignored;
        fuzz_require(std::filesystem::exists(file, ignored) && !std::filesystem::is_directory(file, ignored),
                     "a run that succeeded did not make an output file",
                     fuzz_show(file) + " (status " + std::to_string(status) + ")");
    }
}

}  // namespace

// Unicorn keeps a translation buffer page for code that a program changes; that is its own memory.
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> args = split_arguments(data, size);
    if (args.size() > ARGUMENTS_MAX) return 0;
    for (const std::string& arg : args)
        if (!pcsim_sandbox_confines(arg)) return 0;
    const working_folder inside(pcsim_sandbox_reset());
    std::optional<pcsim::command_line> line;
    try {
        line = pcsim::read_command_line(args);
    } catch (const pcsim::command_line_error& e) {
        require_one_short_line(e.what(), "the refusal is not one short line");
        return 0;
    }
    if (!line->help && !line->version) check_run(std::move(*line));
    return 0;
}
