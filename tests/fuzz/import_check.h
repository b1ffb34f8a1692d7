// What the importers of real USB buses promise on any input, checked the same way by each of their targets.
#ifndef TESTS_FUZZ_IMPORT_CHECK_H
#define TESTS_FUZZ_IMPORT_CHECK_H

#include <functional>
#include <string>
#include <vector>

#include "pcsim/import/bus_import.h"

// Runs `import`. A bus it gives must make a machine file that reads back as the same bus; a
// refusal must be an import_error of one printable line of valid UTF-8, at most 1024 bytes, that
// begins with one of `places` (the files as messages show them), or a file under one. Anything else that escapes is a fault.
void fuzz_check_import(const std::function<pcsim::import::bus_import()>& import, const std::vector<std::string>& places);

#endif
