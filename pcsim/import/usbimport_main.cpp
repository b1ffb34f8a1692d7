// usbimport: a machine file from `lsusb -v` text (with `lsusb -t` text) or from a sysfs tree.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "pcsim/devices/short_text.h"
#include "pcsim/import/input_file.h"
#include "pcsim/import/lsusb_text.h"
#include "pcsim/import/machine_export.h"
#include "pcsim/import/sysfs_bus.h"
#include "pcsim/tools_version.h"

namespace {

using namespace pcsim::import;

// Parses the arguments, runs one of the two importers and hands its bus to machine_text, so both
// sources share the path from bus to file. Notes go to standard error, which keeps the JSON on
// standard output whole for a pipe. Wrong arguments end the run with EXIT_USAGE before an input is
// opened; an import_error after that ends it with EXIT_BAD_INPUT.
constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "usage: usbimport [--tree LSUSB_T_FILE] [--output FILE] LSUSB_V_FILE\n"
    "       usbimport --sysfs ROOT [--output FILE]\n"
    "       usbimport --help | --version\n"
    "Writes a machine file with the USB bus of `lsusb -v` text (\"-\" reads standard input; `lsusb -t` text\n"
    "gives hubs, ports, speeds and drivers) or of a sysfs tree (ROOT /sys for this machine). Each value the\n"
    "input lacks is named on standard error and in the file's notes. Without --output the file goes to\n"
    "standard output.\n"
    "Exit status: 0 when the file is written, 1 when the input cannot be read or used or the output cannot\n"
    "be written, 2 for a wrong command line; --help and --version give 0.\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "usbimport: %s\n%s", pcsim::devices::one_line(message, pcsim::devices::MESSAGE_LINE_MAX).c_str(), USAGE);
    return EXIT_USAGE;
}

named_text read_input(const std::string& path) {
    if (path == "-") return {"(standard input)", read_standard_input("(standard input)", LSUSB_TEXT_MAX)};
    return {path, read_input_file(path, LSUSB_TEXT_MAX)};
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> tree, output, sysfs, verbose;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--help") {
            std::printf("%s", USAGE);
            return 0;
        }
        if (a == "--version") {
            std::printf("usbimport %s, the USB bus importer of pcsim\n", pcsim::TOOLS_VERSION);
            return 0;
        }
        if (a == "--tree" || a == "--output" || a == "--sysfs") {
            if (!value(a == "--tree" ? tree : a == "--output" ? output : sysfs)) return usage_error(a + " needs a value");
        } else if (a.rfind("--", 0) == 0) {
            return usage_error("unknown option " + a);
        } else if (verbose) {
            return usage_error("more than one lsusb -v file");
        } else {
            verbose = a;
        }
    }
    if (sysfs.has_value() == verbose.has_value()) return usage_error("give either an lsusb -v file or --sysfs ROOT");
    if (sysfs && tree) return usage_error("--tree goes with lsusb -v text, not with --sysfs");
    try {
        const bus_import imported = sysfs ? import_sysfs(*sysfs)
                                          : import_lsusb(read_input(*verbose), tree ? std::optional(read_input(*tree)) : std::nullopt);
        const std::string text = machine_text(imported);
        for (const std::string& note : imported.notes) std::fprintf(stderr, "usbimport: note: %s\n", note.c_str());
        if (output) {
            write_output_file(*output, text);
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw import_error("(standard output)", "cannot write");
        }
    } catch (const import_error& e) {
        std::fprintf(stderr, "usbimport: %s\n", e.what());
        return EXIT_BAD_INPUT;
    } catch (const std::exception& e) {
        // A fault of usbimport itself (or no memory): one line all the same.
        std::fprintf(stderr, "usbimport: %s\n", pcsim::devices::one_line(e.what(), pcsim::devices::MESSAGE_LINE_MAX).c_str());
        return EXIT_BAD_INPUT;
    }
    return 0;
}
