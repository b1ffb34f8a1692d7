// A small folder of host entries that the pcsim targets' inputs can name, made afresh for each input.
#include "tests/fuzz/pcsim_sandbox.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

namespace {
namespace fs = std::filesystem;

// mov dx,010Ch / mov ah,09h / int 21h / mov ax,4C00h / int 21h / "hi", CR, LF, "$"
const std::vector<uint8_t> HELLO_COM = {0xBA, 0x0C, 0x01, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x00, 0x4C,
                                        0xCD, 0x21, 'h',  'i',  '\r', '\n', '$'};

// A raw string, so the backslashes reach the file as they stand and serve there as JSON escapes.
const char MACHINE_FILE[] = R"({"description": "sandbox",
 "dos": {"version": "6.22", "environment": ["PATH=C:\\DIR"], "shell_name": "COMMAND",
         "files": [{"path": "C:\\DIR\\PLACED.TXT", "content": "placed\r\n"},
                   {"path": "C:\\DIR\\COPY.COM", "source": "HELLO.COM"}]},
 "video": {"mode": 3, "rows": 25, "attribute": "0x1F"},
 "usb_host": {"hosts": [{"index": 0, "type": "UHCI", "irq": 11, "root_ports": 2,
                         "devices": [{"address": 1, "vendor": "0x046D", "interfaces": [{"number": 0}]}]}]},
 "printer_driver": {"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id": "MFG:HP;"}}}}}
)";

void write_file(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    fuzz_require(static_cast<bool>(out), "the sandbox cannot be written", path.string());
}

}  // namespace

fuzz_scratch_folder::fuzz_scratch_folder(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // writable buffer, and pattern holds the real path only afterwards.
    fuzz_require(mkdtemp(pattern.data()) != nullptr, "no sandbox folder", pattern);
    path = pattern;
}

fuzz_scratch_folder::~fuzz_scratch_folder() {
    std::error_code ignored;
    // With an error code the call reports a file system failure there instead of throwing, which
    // would end the process from a destructor. Symbolic links are removed themselves, not what
    // they point to.
    fs::remove_all(path, ignored);
}

const std::string& pcsim_sandbox_reset() {
    // Made at the first call and kept until the process ends, so each reset works in the same
    // folder and the returned reference stays valid.
    static const fuzz_scratch_folder folder("pcsim_fuzz");
    const fs::path root = folder.path;
    // The folder must be empty before it is filled: create_symlink throws when the name already
    // exists.
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    for (const char* name : {"HELLO.COM", "NAMEBOOK.COM", "LEXIDESK.COM", "STANDIN.COM", "PLUGLIST.EXE"})
        write_file(root / name, HELLO_COM.data(), HELLO_COM.size());
    const char notes[] = "notes\r\n";
    // The size less one leaves out the literal's terminating zero, so the file holds 7 bytes.
    write_file(root / "NOTES.TXT", notes, sizeof notes - 1);
    // A relative target is resolved from the link's own folder, so this reaches the sandbox's
    // HELLO.COM whatever the working directory is.
    fs::create_symlink("HELLO.COM", root / "LINK.COM");
    fs::create_symlink("/dev/zero", root / "ZERO.COM");
    fs::create_directory(root / "DIR");
    write_file(root / "DIR" / "INNER.TXT", notes, sizeof notes - 1);
    write_file(root / "machine.json", MACHINE_FILE, sizeof MACHINE_FILE - 1);
    return folder.path;
}

// Judges the text alone, without looking at the disk. "DIR/INNER.TXT" and an empty path pass;
// "/dev/zero" and "DIR/../X" do not, nor does a plain name such as "A..B", because two dots are
// refused anywhere.
bool pcsim_sandbox_confines(const std::string& path) {
    return (path.empty() || path[0] != '/') && path.find("..") == std::string::npos;
}
