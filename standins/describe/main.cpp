// standin_describe: reads a machine file the way the virtual PC does and writes the description
// files that the stand-in drivers load on a real DOS.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/usb_bus_config.h"
#include "pcsim/machine_file.h"
#include "standins/describe/description.h"

namespace {

// 1 means the machine file or the output was refused, 2 a command line that could not be read.
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
// Both names fit the 8.3 form of DOS. The usage text spells them out again, so change them
// together.
constexpr const char* USB_FILE = "USBHOST.DSC";
constexpr const char* PRINTER_FILE = "PRINTERS.DSC";

const char* const USAGE =
    "usage: standin_describe [--out DIR] [--program-dir DIR] MACHINE.json\n"
    "  Writes DIR/USBHOST.DSC from the section usb_host and DIR/PRINTERS.DSC from the section\n"
    "  printer_driver (each only when the machine file has that section). DIR defaults to '.'.\n"
    "  --program-dir: the folder that \"@PROGRAM_DIR@/\" stands for in the machine file, as the\n"
    "  program's folder does for pcsim (default '.').\n";

struct options {
    // Empty means not given yet; `parse_options` relies on that to spot a second file name and a
    // missing one.
    std::string machine;
    std::string out = ".";
    std::string program_dir = ".";
};

bool parse_options(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The argument after the option is taken as its value, whatever it looks like. An option
        // in last place has none, fails this test and is turned down by the next branch.
        if ((arg == "--out" || arg == "--program-dir") && i + 1 < argc) {
            (arg == "--out" ? o.out : o.program_dir) = argv[++i];
        } else if (arg.rfind("--", 0) == 0 || !o.machine.empty()) {
            // Reached for an unknown option or a second machine file. `o` may be partly filled by
            // then.
            return false;
        } else {
            o.machine = arg;
        }
    }
    return !o.machine.empty();
}

// Replaces a file of the same name.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after `close`, which flushes what is still buffered, so this one check covers a
    // failed open, write or flush.
    if (!out) throw standins::description_error("cannot write " + path);
}

nlohmann::json load_json(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

// One section: its description, written as `name` in the output folder.
template <typename Model, typename Read, typename Describe>
void describe_section(const nlohmann::json& machine, const char* section, Read read, Describe describe,
                      const options& o, const char* name) {
    const std::string path = o.out + "/" + name;
    // A null section counts as absent. `contains` must come first, since indexing a const JSON
    // object with a missing key is undefined.
    if (!machine.contains(section) || machine[section].is_null()) {
        std::printf("%s: no section %s, so no %s\n", o.machine.c_str(), section, name);
        return;
    }
    // Reading and describing both finish before the file is opened, so a section that throws in
    // either leaves an earlier output file untouched.
    const Model model = read(machine[section]);
    const std::vector<uint8_t> bytes = describe(model);
    write_file(path, bytes);
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    // Nothing has been read or written yet when the usage text is printed.
    if (!parse_options(argc, argv, o)) {
        std::fputs(USAGE, stderr);
        return EXIT_USAGE;
    }
    try {
        // The virtual PC's reader checks the whole file first: what it refuses is refused here too.
        pcsim::read_machine_file(o.machine, o.program_dir);
        // Parsed again here because the device readers take the raw JSON of their section, and the
        // result of the check above is not kept.
        const nlohmann::json machine = load_json(o.machine);
        // The model type is named since it cannot be deduced from the arguments. This file is
        // written before the printer section is read, so a refusal there ends with code 1 and
        // USBHOST.DSC already in place.
        describe_section<pcsim::devices::usb_bus>(machine, "usb_host", pcsim::devices::read_usb_bus,
                                                  standins::describe_usb_host, o, USB_FILE);
        describe_section<pcsim::devices::printer_driver_model>(machine, "printer_driver",
                                                               pcsim::devices::read_printer_driver,
                                                               standins::describe_printer_driver, o, PRINTER_FILE);
    } catch (const pcsim::machine_file_error& e) {
        std::fprintf(stderr, "standin_describe: %s\n", e.what());
        return EXIT_REFUSED;
    } catch (const pcsim::devices::config_error& e) {
        // The error carries the field, the problem and the allowed values separately; they are
        // joined into one line here.
        std::fprintf(stderr, "standin_describe: %s: %s: %s; allowed: %s\n", o.machine.c_str(), e.field.c_str(),
                     e.problem.c_str(), e.allowed.c_str());
        return EXIT_REFUSED;
    } catch (const standins::description_error& e) {
        // Covers a section the format cannot hold as well as an output file that could not be
        // written.
        std::fprintf(stderr, "standin_describe: %s: %s\n", o.machine.c_str(), e.what());
        return EXIT_REFUSED;
    }
    // Also the result when neither section is present and no file was written.
    return 0;
}
