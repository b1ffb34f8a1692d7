// The pcsim command line: what it names must be usable, or the run is refused with one "pcsim: " line and 125.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pcsim/command_line.h"
#include "tests/unit/row_name.h"

namespace {

namespace fs = std::filesystem;

// mov dx,010Ch / mov ah,09h / int 21h / mov ax,4C00h / int 21h / "hi", CR, LF, "$"
const std::vector<uint8_t> HELLO_COM = {0xBA, 0x0C, 0x01, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x00, 0x4C,
                                        0xCD, 0x21, 'h',  'i',  '\r', '\n', '$'};

// What one run leaves to check: the exit status and everything written to standard error. Standard
// output is not kept.
struct outcome {
    int status = 0;
    std::string errors;
};

// Reads the stream from its start and closes it, so a caller must not touch f afterwards. The
// flush and rewind are needed because the position is still at the end of what was just written.
std::string contents_of(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // An int, not a char, so that a byte FFh stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

// As the pcsim command runs the arguments, with standard output and error in temporary files.
outcome run_pcsim(const std::vector<std::string>& args) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    outcome o;
    // Reading the arguments and running them share one try, so a refusal from either step ends the
    // same way: its message in err and status 125.
    try {
        o.status = pcsim::run_command_line(pcsim::read_command_line(args), out, err);
    } catch (const pcsim::command_line_error& e) {
        pcsim::write_refusal(err, e);
        o.status = pcsim::EXIT_PCSIM_FAILURE;
    }
    // Standard output is closed unread; err is closed inside contents_of.
    std::fclose(out);
    o.errors = contents_of(err);
    return o;
}

// A fresh folder with HELLO.COM in it, removed at the end of the test.
class CommandFolder : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the XXXXXX in place. Rows of the table below
        // expect paths that start with /tmp/, so moving the folder means changing them too.
        char pattern[] = "/tmp/pcsim_command_XXXXXX";
        dir = mkdtemp(pattern);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // program is complete on disk before a test runs it.
        std::ofstream(dir + "/HELLO.COM", std::ios::binary)
            .write(reinterpret_cast<const char*>(HELLO_COM.data()), static_cast<std::streamsize>(HELLO_COM.size()));
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the links to
    // /dev/zero made by some rows leave the device alone.
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

// One row of the table. args is a function because the folder's name is known only once SetUp has
// run; lambdas without captures convert to this pointer type.
struct refused_case {
    const char* name;
    std::vector<std::string> (*args)(const std::string& dir);
    const char* message;   // the start of the one line on standard error
};

using words = std::vector<std::string>;

// Each message stops before the part that changes from run to run, such as the random folder name.
// The last row shows the escaping of a line break: the argument 1, LF, 2 must come back as 1\x0A2,
// which keeps the refusal on one line.
const refused_case REFUSED[] = {
    {"stats_in_a_missing_folder", [](const std::string& d) { return words{"--stats", d + "/no/s.txt", d + "/HELLO.COM"}; },
     "pcsim: cannot write the statistics file "},
    {"stats_that_is_a_folder", [](const std::string& d) { return words{"--stats", d, d + "/HELLO.COM"}; },
     "pcsim: cannot write the statistics file "},
    {"stats_on_a_full_device", [](const std::string& d) { return words{"--stats", "/dev/full", d + "/HELLO.COM"}; },
     "pcsim: cannot write the statistics file /dev/full"},
    {"trace_on_a_full_device", [](const std::string& d) { return words{"--trace", "/dev/full", d + "/HELLO.COM"}; },
     "pcsim: cannot write the trace file /dev/full"},
    {"screen_log_on_a_full_device",
     [](const std::string& d) { return words{"--screen-log", "/dev/full", d + "/HELLO.COM"}; },
     "pcsim: cannot write the screen log /dev/full"},
    {"stdout_file_on_a_full_device",
     [](const std::string& d) { return words{"--stdout-file", "/dev/full", d + "/HELLO.COM"}; },
     "pcsim: cannot write the --stdout-file /dev/full"},
    {"unmade_trace_with_screen_log_and_png",
     [](const std::string& d) {
         // Only the trace path lies in a missing folder; the other two outputs could be created.
         // The refusal must therefore speak of the trace alone.
         return words{"--trace", d + "/no/t.txt", "--screen-log", d + "/s.txt", "--png", d + "/s.png", d + "/HELLO.COM"};
     },
     "pcsim: cannot create the trace file "},
    {"drive_c_folder_missing", [](const std::string& d) { return words{"--drive-c", d + "/no", d + "/HELLO.COM"}; },
     "pcsim: --drive-c: no folder "},
    {"drive_c_that_is_a_file",
     [](const std::string& d) { return words{"--drive-c", d + "/HELLO.COM", d + "/HELLO.COM"}; },
     "pcsim: --drive-c: no folder "},
    {"program_linked_to_an_endless_device",
     [](const std::string& d) {
         // Reading /dev/zero never reaches an end, so a loader that read the file whole before
         // checking it would hang this test instead of failing it.
         fs::create_symlink("/dev/zero", d + "/ZERO.COM");
         return words{d + "/ZERO.COM"};
     },
     "pcsim: the program "},
    {"program_that_is_a_pipe",
     [](const std::string& d) {
         // Opening a pipe for reading blocks while nobody has it open for writing, so an ordinary
         // open here would never return.
         mkfifo((d + "/PIPE.COM").c_str(), 0600);
         return words{d + "/PIPE.COM"};
     },
     "pcsim: the program "},
    {"machine_file_linked_to_an_endless_device",
     [](const std::string& d) {
         fs::create_symlink("/dev/zero", d + "/m.json");
         return words{"--machine", d + "/m.json", d + "/HELLO.COM"};
     },
     "pcsim: "},
    {"drive_c_with_a_line_break_in_its_name",
     [](const std::string& d) { return words{"--drive-c", d + "/a\nb", d + "/HELLO.COM"}; },
     "pcsim: --drive-c: no folder /tmp/"},
    {"machine_file_missing_says_why",
     [](const std::string& d) { return words{"--machine", d + "/none.json", d + "/HELLO.COM"}; },
     "pcsim: /tmp/"},
    {"bare_machine_name_says_what_to_type",
     [](const std::string& d) { return words{"--machine", "nosuchmachine", d + "/HELLO.COM"}; },
     "pcsim: --machine nosuchmachine: no such file; give the path of a machine file, such as machines/default.json, "
     "or host\n"},
    {"argument_with_a_line_break_in_a_refusal",
     [](const std::string& d) { return words{"--budget", "1\n2", d + "/HELLO.COM"}; },
     "pcsim: --budget needs a whole number of instructions, not \"1\\x0A2\""},
};

// The arguments are made in the test's folder (links, pipes): a failure shows the expected refusal.
void PrintTo(const refused_case& c, std::ostream* os) { *os << "refused as " << testing::PrintToString(c.message); }

// Joins the folder fixture to the table, so every row starts with its own new folder and
// HELLO.COM.
class RefusedCommandLine : public CommandFolder, public testing::WithParamInterface<refused_case> {};

TEST_P(RefusedCommandLine, Status125OneLine) {
    // Calling args also creates the links or the pipe a row needs, so it has to happen before the
    // run and just once.
    const outcome o = run_pcsim(GetParam().args(dir));
    EXPECT_EQ(o.status, pcsim::EXIT_PCSIM_FAILURE) << o.errors;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(o.errors.rfind(GetParam().message, 0), 0u) << o.errors;
    const std::string first_line = o.errors.substr(0, o.errors.find('\n'));
    // The search starts at 1 to pass over the prefix itself; a second one in the line would mean
    // one refusal wrapped inside another.
    EXPECT_EQ(first_line.find("pcsim: ", 1), std::string::npos) << o.errors;
    // Whatever follows the line is the usage, never more of the problem.
    const std::string rest = o.errors.substr(first_line.size());
    EXPECT_TRUE(rest == "\n" || rest.rfind("\nusage: pcsim ", 0) == 0) << o.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedCommandLine, testing::ValuesIn(REFUSED),
                         row_name());

// Compares the whole text, reason included, where the table row for the same case checks only the
// start.
TEST_F(CommandFolder, AMissingMachineFileIsNamedWithTheReason) {
    const outcome o = run_pcsim({"--machine", dir + "/none.json", dir + "/HELLO.COM"});
    EXPECT_EQ(o.errors, "pcsim: " + dir + "/none.json: (file): cannot be read: no such file or directory; allowed: a "
                        "readable JSON file\n");
}

// "--machine default" where machines/default.json lies: the refusal gives the command line that works.
TEST_F(CommandFolder, AMachineNamedLikeAShippedFileGetsThePathToType) {
    fs::create_directory(dir + "/machines");
    std::ofstream(dir + "/machines/default.json") << "{}";
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before TearDown deletes dir. The program's path is absolute and is not affected by the
    // change.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const outcome o = run_pcsim({"--machine", "default", dir + "/HELLO.COM"});
    fs::current_path(before);
    EXPECT_EQ(o.status, pcsim::EXIT_PCSIM_FAILURE);
    EXPECT_EQ(o.errors, "pcsim: --machine default: no such file; for machines/default.json type --machine "
                        "machines/default.json\n");
}

TEST(CommandLine, HelpNamesTheExitStatusesAndTheMachineWithoutMachineFile) {
    FILE* out = std::tmpfile();
    pcsim::write_help(out);
    const std::string help = contents_of(out);
    // The expected text spans a line break and its indentation, so laying out the help differently
    // fails here even if the words stay.
    EXPECT_NE(help.find("Without --machine the PC has DOS 5.00 and no\n                      drivers"), std::string::npos) << help;
    EXPECT_NE(help.find("Exit status: PROGRAM's DOS return code (0-255), or 125 when the virtual PC fails"),
              std::string::npos) << help;
    // --version has to be accepted without a program name; a refusal would throw and fail the
    // test.
    EXPECT_TRUE(pcsim::read_command_line({"--version"}).version);
}

// The counterpart of the refused --stats rows: the same option with a path that can be written
// must not stop the run.
TEST_F(CommandFolder, StatsThatCanBeWrittenAreWrittenAndTheRunEndsWith0) {
    const outcome o = run_pcsim({"--stats", dir + "/stats.txt", "--drive-c", dir, dir + "/HELLO.COM"});
    EXPECT_EQ(o.status, 0) << o.errors;
    std::ifstream stats(dir + "/stats.txt");
    // Stays empty if the file is missing, and the prefix check below then fails.
    std::string first;
    std::getline(stats, first);
    EXPECT_EQ(first.rfind("instructions ", 0), 0u) << first;
}

}  // namespace
