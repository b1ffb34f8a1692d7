// Runs a hand-assembled .COM image on the virtual PC and keeps the machine for inspection.
#ifndef TESTS_PCSIM_ENGINE_RUN_BYTES_H
#define TESTS_PCSIM_ENGINE_RUN_BYTES_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pcsim/machine.h"

namespace engine_test {

// A finished run: the machine (registers and memory as the program left them), status, console bytes.
struct finished_run {
    std::unique_ptr<pcsim::machine> pc;
    int status = 0;
    std::string console;
    std::string errors;
    std::string trace;
};

// Writes `code` as NAME in a fresh folder (drive C:) and runs it with an empty key script and a trace.
// `setup(config, folder)` may adjust the configuration and lay out more files.
template <typename Setup>
finished_run run_bytes(const std::vector<uint8_t>& code, const std::string& name, Setup setup) {
    char folder[] = "/tmp/pcsim_engine_XXXXXX";
    std::string dir = mkdtemp(folder);
    std::string program = dir + "/" + name;
    FILE* f = std::fopen(program.c_str(), "wb");
    std::fwrite(code.data(), 1, code.size(), f);
    std::fclose(f);
    pcsim::run_config config;
    config.program = program;
    config.dos.drive_c = dir;
    config.keys = "";
    config.trace_file = dir + "/trace.txt";
    setup(config, dir);
    finished_run r;
    r.pc = std::make_unique<pcsim::machine>(config);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    r.pc->host_stdout = out;
    r.pc->host_stderr = err;
    r.status = r.pc->run();
    auto slurp = [](FILE* s) {
        std::string text;
        std::fflush(s);
        std::rewind(s);
        int c;
        while ((c = std::fgetc(s)) != EOF) text += static_cast<char>(c);
        std::fclose(s);
        return text;
    };
    r.console = slurp(out);
    r.errors = slurp(err);
    r.trace = slurp(std::fopen((dir + "/trace.txt").c_str(), "rb"));
    std::filesystem::remove_all(dir);
    return r;
}

inline finished_run run_bytes(const std::vector<uint8_t>& code, const std::string& name = "PROBE.COM") {
    return run_bytes(code, name, [](pcsim::run_config&, const std::string&) {});
}

}  // namespace engine_test

#endif
