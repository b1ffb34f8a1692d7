// A small folder of host entries that the pcsim targets' inputs can name, made afresh for each input.
#ifndef TESTS_FUZZ_PCSIM_SANDBOX_H
#define TESTS_FUZZ_PCSIM_SANDBOX_H

#include <string>

// A folder of its own in the temporary folder ("PREFIX_XXXXXX"), removed with all it holds at the
// process's normal end. Targets keep one in a static.
struct fuzz_scratch_folder {
    std::string path;
    explicit fuzz_scratch_folder(const char* prefix);
    ~fuzz_scratch_folder();
    fuzz_scratch_folder(const fuzz_scratch_folder&) = delete;
    fuzz_scratch_folder& operator=(const fuzz_scratch_folder&) = delete;
};

// The sandbox's entries, by name: HELLO.COM (a program that writes a line and ends with 0),
// NOTES.TXT (a text), LINK.COM (a symbolic link to HELLO.COM), ZERO.COM (a symbolic link to
// /dev/zero, a device that reads without end), DIR/ (a folder holding INNER.TXT) and
// machine.json (a machine file with DOS, video, USB and printer sections and placed files), and
// copies of HELLO.COM under the names that the project's machine files place (NAMEBOOK.COM,
// LEXIDESK.COM, STANDIN.COM, PLUGLIST.EXE).
// Everything else a run made there is gone. Returns the folder's absolute path.
const std::string& pcsim_sandbox_reset();

// True when `path` stays inside the folder it is taken relative to: not absolute, no "..".
bool pcsim_sandbox_confines(const std::string& path);

#endif
