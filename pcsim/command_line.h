// pcsim's command line: the options and the machine file into the settings of one run, and that run.
#ifndef PCSIM_COMMAND_LINE_H
#define PCSIM_COMMAND_LINE_H

#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pcsim/machine.h"
#include "pcsim/machine_file.h"

namespace pcsim {

// What one command line asks for.
struct command_line {
    bool help = false;                     // --help: the usage and the option list, no run
    bool version = false;                  // --version: one line, no run
    run_config config;                     // live_view and keyboard are left to the caller
    std::optional<std::string> png_file;
    std::vector<std::string> notes;        // what the machine loader had to assume, for standard error
};

// A command line that cannot run. what() is the problem; `show_usage` when the usage belongs after it.
struct command_line_error : std::runtime_error {
    command_line_error(const std::string& problem, bool usage);
    bool show_usage;
};

// What --machine names, read into a machine; what the reader had to assume goes to `notes`.
using machine_loader = std::function<machine_description(const std::string& argument, const std::string& program_dir,
                                                         std::vector<std::string>& notes)>;
// The machine file reader (read_machine_file), with no notes.
machine_description load_machine_file(const std::string& file, const std::string& program_dir,
                                      std::vector<std::string>& notes);

// Reads the arguments after the command name, and what --machine names through `load`; throws
// command_line_error. Nothing is run and no output file is made.
command_line read_command_line(const std::vector<std::string>& args, const machine_loader& load = load_machine_file);

// The usage and the option list, as --help gives them.
void write_help(FILE* out);
// pcsim's version, as --version gives it.
void write_version(FILE* out);
// The loader's notes as pcsim prints them, one "pcsim: host: " line each.
void write_notes(FILE* err, const command_line& line);
// The refusal as pcsim prints it: one "pcsim: " line, then the usage where it belongs.
void write_refusal(FILE* err, const command_line_error& error);
// A failure as pcsim prints it: one short "pcsim: " line.
void write_failure(FILE* err, const std::string& problem);

// Runs the program of an accepted command line on `out` and `err` (the host's standard output and
// error): the DOS return code, or EXIT_PCSIM_FAILURE after a failure of the virtual PC.
int run_command_line(command_line line, FILE* out, FILE* err);

}  // namespace pcsim

#endif
