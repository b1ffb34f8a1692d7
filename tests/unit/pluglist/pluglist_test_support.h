// Shared set-up of the PLUGLIST unit tests: fresh fakes, stand-in lookup programs, text helpers.
#ifndef TESTS_UNIT_PLUGLIST_SUPPORT_H
#define TESTS_UNIT_PLUGLIST_SUPPORT_H

#include <string>

#include <gtest/gtest.h>

// UTF-8 "═" and "─" (and "►", "♦", "↓") as their code page 437 bytes.
std::string cp437(const std::string& utf8);
// Standard output as DOS received it, CR LF turned back into LF.
std::string report();
// The argument of every lookup that ran, in order.
std::vector<std::string> lookup_arguments();

// Every test starts on a fresh machine: output to a file, a driver with no hosts, the stand-in
// lookups in PLUGLIST's own directory (C:\). The stand-in NAMEBOOK.COM writes "Name " and its
// argument, cut or padded to 40 columns; LEXIDESK.COM writes its six codes joined by commas, or
// the error text's kind and code, cut or padded to 14 columns.
class pluglist_test : public ::testing::Test {
protected:
    void SetUp() override;
};

#endif
