// Runs a fuzz target without libFuzzer: every saved input, then fixed-seed mutations of them.
//
//   replay_<target> [--mutations N] [--seed S] [--max-len L] FILE_OR_DIRECTORY...
//
// Each file is one input. A directory stands for its files in name order. After the saved
// inputs, N more are made from them by a fixed-seed generator (byte changes, insertions,
// deletions, splices, cuts), so the same command always runs the same inputs.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

#ifndef FUZZ_REPLAY_PLAIN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {
using bytes = std::vector<uint8_t>;

struct generator {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
};

// Bytes that the grammars and decoders care about, so mutations reach them often.
const char INTERESTING[] = ";:,-/ \n\r\t0123456789ABCDEFHNV?ahnvIQSPTLKC\x00\xff\x7f\x80";

bytes mutate(const std::vector<bytes>& pool, generator& g, size_t max_len) {
    bytes b = pool.empty() ? bytes() : pool[g.below(pool.size())];
    size_t steps = 1 + g.below(8);
    for (size_t s = 0; s < steps; ++s) {
        switch (g.below(6)) {
        case 0:
            if (!b.empty()) b[g.below(b.size())] = static_cast<uint8_t>(g.next());
            break;
        case 1:
            b.insert(b.begin() + static_cast<long>(g.below(b.size() + 1)),
                     static_cast<uint8_t>(INTERESTING[g.below(sizeof INTERESTING - 1)]));
            break;
        case 2:
            if (!b.empty()) b.erase(b.begin() + static_cast<long>(g.below(b.size())));
            break;
        case 3:
            if (!pool.empty()) {
                const bytes& other = pool[g.below(pool.size())];
                size_t from = g.below(other.size() + 1);
                size_t n = g.below(other.size() - from + 1);
                b.insert(b.begin() + static_cast<long>(g.below(b.size() + 1)), other.begin() + static_cast<long>(from),
                         other.begin() + static_cast<long>(from + n));
            }
            break;
        case 4:
            b.resize(g.below(b.size() + 1));
            break;
        default: {
            // A long run of one byte: buffers are overrun by length more than by content.
            size_t n = g.below(max_len / 2 + 1);
            b.insert(b.begin() + static_cast<long>(g.below(b.size() + 1)), n,
                     static_cast<uint8_t>(INTERESTING[g.below(sizeof INTERESTING - 1)]));
            break;
        }
        }
    }
    if (b.size() > max_len) b.resize(max_len);
    return b;
}

// The input being run, saved when the run dies so that it can be replayed alone.
bytes current;

void save_current() {
    const char name[] = "replay-crash.bin";
    if (FILE* f = fopen(name, "wb")) {
        fwrite(current.data(), 1, current.size(), f);
        fclose(f);
        fprintf(stderr, "replay: the failing input (%zu bytes) is in %s\n", current.size(), name);
    }
}

void on_abort(int) {
    save_current();
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
}

void run(const bytes& input) {
    current = input;
    LLVMFuzzerTestOneInput(current.data(), current.size());
}

bytes read_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
}  // namespace

int main(int argc, char** argv) {
    signal(SIGABRT, on_abort);
#ifndef FUZZ_REPLAY_PLAIN
    __sanitizer_set_death_callback(save_current);
#endif
    size_t mutations = 0;
    uint64_t seed = 1;
    size_t max_len = 4096;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mutations" && i + 1 < argc) {
            mutations = strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--max-len" && i + 1 < argc) {
            max_len = strtoul(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> in_dir;
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) in_dir.push_back(entry.path());
            std::sort(in_dir.begin(), in_dir.end());
            files.insert(files.end(), in_dir.begin(), in_dir.end());
        } else if (std::filesystem::is_regular_file(arg)) {
            files.push_back(arg);
        } else {
            fprintf(stderr, "replay: no such input: %s\n", arg.c_str());
            return 2;
        }
    }

    std::vector<bytes> pool;
    for (const auto& path : files) {
        bytes b = read_file(path);
        // Printed first, so a crash names the input that caused it.
        fprintf(stderr, "replay: %s\n", path.c_str());
        run(b);
        pool.push_back(b);
    }
    generator g{seed * 0x9E3779B97F4A7C15ull + 1};
    for (size_t i = 0; i < mutations; ++i) {
        run(mutate(pool, g, max_len));
    }
    printf("replay: %zu saved inputs and %zu mutations (seed %llu) ran clean\n", files.size(), mutations,
           static_cast<unsigned long long>(seed));
    return 0;
}
