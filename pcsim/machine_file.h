// Machine files: the JSON description of a virtual PC, and the registry of driver sections in it.
#ifndef PCSIM_MACHINE_FILE_H
#define PCSIM_MACHINE_FILE_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pcsim/dos/sector_buffers.h"
#include "pcsim/pc.h"

namespace pcsim {

// A field that is wrong. what() reads "FILE: FIELD: PROBLEM; allowed: ALLOWED" (no "; allowed" part
// when ALLOWED is empty; FIELD is "line L, column C" for a text that is no JSON).
class machine_file_error : public std::runtime_error {
public:
    machine_file_error(const std::string& file, const std::string& field, const std::string& problem,
                       const std::string& allowed);
};

// Where a section sits, for error messages: `file` as given, `field` the JSON path ("usb_host").
struct section_context {
    std::string file;
    std::string field;
    // Throws machine_file_error for `sub_field` (joined to `field` with '.').
    [[noreturn]] void fail(const std::string& sub_field, const std::string& problem, const std::string& allowed) const;
};

// Applies an already validated section to a machine (registers interrupt handlers, devices).
using section_installer = std::function<void(pc&)>;
// Validates a whole section and returns its installer, or throws machine_file_error.
// It must not touch any machine: the file is read completely before anything is installed.
using section_factory = std::function<section_installer(const nlohmann::json& section, const section_context& where)>;

// Registers the factory for a top-level section name. Use a file-scope registration object:
//   static const pcsim::machine_section_registration reg{"usb_host", &make_usb_host};
struct machine_section_registration {
    machine_section_registration(const char* name, section_factory factory);
};
const std::map<std::string, section_factory>& machine_sections();

struct placed_file {
    std::string dos_path;             // C:\LOOKUP\NAMEBOOK.COM, upper case
    std::vector<uint8_t> content;     // from "content" or read from "source"
};

// Everything the DOS/BIOS part of a machine file can set, with the defaults of a bare machine.
struct dos_settings {
    uint8_t version_major = 5;
    uint8_t version_minor = 0;
    // AX=3306h answer: BL major, BH minor; nullopt = the call is unknown, BX stays as given.
    std::optional<uint16_t> true_version = static_cast<uint16_t>(0x0005);
    uint8_t video_mode = 3;
    uint8_t rows = 25;
    uint8_t start_attribute = 0x07;
    std::vector<std::pair<std::string, std::string>> environment;
    std::optional<std::string> shell_name;       // root shell block name; nullopt = "COMMAND"
    std::optional<std::string> drive_c;          // host folder for C:
    std::vector<placed_file> files;
    uint16_t buffers = SECTOR_BUFFERS_DEFAULT;   // BUFFERS=: the sector buffers of the --stats model
};

struct machine_description {
    dos_settings dos;
    std::vector<section_installer> installers;   // one per driver section, in file order
};

// Reads and validates FILE completely; throws machine_file_error (also when the file cannot be read).
// Relative host paths in it are relative to its folder; "@PROGRAM_DIR@/" starts a path in `program_dir`.
machine_description read_machine_file(const std::string& file, const std::string& program_dir);
// Parses already loaded JSON text (`file` names it in errors and gives the folder for relative paths).
machine_description parse_machine_file(const std::string& text, const std::string& file,
                                       const std::string& program_dir);

}  // namespace pcsim

#endif
