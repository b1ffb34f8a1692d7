// A small folder of host entries that the pcsim targets' inputs can name, made afresh for each input.
#ifndef TESTS_FUZZ_PCSIM_SANDBOX_H
#define TESTS_FUZZ_PCSIM_SANDBOX_H

#include <string>

// Its entries, by name: HELLO.COM (a program that writes a line and ends with 0), NOTES.TXT (a
// text), LINK.COM (a symbolic link to HELLO.COM), ZERO.COM (a symbolic link to /dev/zero, a
// device that reads without end), DIR/ (a folder holding INNER.TXT) and
// machine.json (a machine file with DOS, video, USB and printer sections and placed files), and
// copies of HELLO.COM under the names that the project's machine files place (NAMEBOOK.COM,
// LEXIDESK.COM, STANDIN.COM, PLUGLIST.EXE).
// Everything else a run made there is gone. Returns the folder's absolute path.
const std::string& pcsim_sandbox_reset();

// True when `path` stays inside the folder it is taken relative to: not absolute, no "..".
bool pcsim_sandbox_confines(const std::string& path);

#endif
