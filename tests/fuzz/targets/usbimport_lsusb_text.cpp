// usbimport's readers of `lsusb -v` and `lsusb -t` text, on any bytes: control bytes, numbers of any
// size, lines of any length, trees of any shape.
//
// Input: a flag byte (bit 0: an lsusb -t text is given; bits 1-2: which pair of file names the texts
// carry, among them names with a terminal escape and with bytes that are not UTF-8), a counted piece
// (a 16-bit length, then the bytes) that is the lsusb -t text, then the lsusb -v text to the end.
// Promise (import_check.h): a bus whose machine file reads back as that bus, or a refusal of one
// printable UTF-8 line that begins with the file's name as messages show it. Any other exception,
// a crash or a hang is a fault.
#include <optional>
#include <string>

#include "pcsim/import/lsusb_text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/import_check.h"

namespace {

struct file_names {
    const char* verbose;
    const char* tree;
    const char* verbose_shown;   // as a message begins
    const char* tree_shown;
};

constexpr file_names NAMES[] = {
    {"v.txt", "t.txt", "v.txt", "t.txt"},
    {"v\x1B[2J.txt", "t\r\n.txt", "v\\x1B[2J.txt", "t\\x0D\\x0A.txt"},
    {"v\xFF\xFE.txt", "t\xC3(.txt", "v\\xFF\\xFE.txt", "t\\xC3(.txt"},
};
constexpr size_t TREE_TEXT_MAX = 16384;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    const uint8_t flags = in.byte();
    const file_names& names = NAMES[(flags >> 1 & 3) % (sizeof NAMES / sizeof NAMES[0])];
    const std::string tree_text = in.piece(TREE_TEXT_MAX);
    const pcsim::import::named_text verbose{names.verbose, in.rest()};
    const auto tree = (flags & 1) != 0 ? std::optional(pcsim::import::named_text{names.tree, tree_text}) : std::nullopt;
    fuzz_check_import([&] { return pcsim::import::import_lsusb(verbose, tree); }, {names.verbose_shown, names.tree_shown});
    return 0;
}
