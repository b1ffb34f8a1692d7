// Machine files: read and check the whole JSON file, DOS and video settings, placed files, driver sections.
#include "pcsim/machine_file.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/short_text.h"
#include "pcsim/host_file.h"
#include "pcsim/json_problem.h"

namespace pcsim {

namespace {
using json = nlohmann::json;

constexpr const char* PROGRAM_DIR_PREFIX = "@PROGRAM_DIR@/";
constexpr size_t ENVIRONMENT_STRING_MAX = 0x7FFF;   // a DOS environment block holds at most 32K
// The deepest field (usb_host.hosts[].devices[].interfaces[].settings[].class) lies in 10 nested values.
constexpr size_t NESTING_MAX = 32;

// The map is a local static, so it is built on first use. File-scope registration objects in other
// source files may run in any order, and the first of them must find the map ready.
std::map<std::string, section_factory>& registry() {
    static std::map<std::string, section_factory> sections;
    return sections;
}

// "cfg/pc.json" gives "cfg" and "pc.json" gives ".". "/pc.json" gives an empty string, which still
// works because callers add "/" and the name: "" + "/" + "c" is "/c".
std::string folder_of(const std::string& file) {
    auto slash = file.find_last_of('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

// "5.00" -> 5, 0; "5.50" -> 5, 50.
bool parse_version(const std::string& text, uint8_t& major, uint8_t& minor) {
    // One or two digits, a dot, then exactly two digits. "6.22" has its dot at 1 and a size of 4,
    // which fits; "5.0" and "100.00" are refused.
    auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 2 || text.size() != dot + 3) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
    // Both parts are now one or two digits, so stoi cannot throw and at most 99 goes into the
    // byte. The outputs are written only here: a refused text leaves them as they were.
    major = static_cast<uint8_t>(std::stoi(text.substr(0, dot)));
    minor = static_cast<uint8_t>(std::stoi(text.substr(dot + 1)));
    return true;
}

// Changes only a to z, whatever the host's locale; other bytes pass through.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A full DOS path on C: with 8.3 parts.
bool valid_dos_path(const std::string& path) {
    if (path.size() < 4 || path.substr(0, 3) != "C:\\") return false;
    std::string part;
    // The loop runs one step past the end and reads a backslash there, so the last part is checked
    // by the same code as the others. A path that ends in a backslash therefore yields an empty
    // last part and is refused.
    for (size_t i = 3; i <= path.size(); ++i) {
        char c = i < path.size() ? path[i] : '\\';
        if (c != '\\') {
            part += c;
            continue;
        }
        auto dot = part.find('.');
        // Without a dot, substr up to npos takes the whole part as the base. The split is at the
        // first dot, so a second one lands in ext and is refused: "A.B.C" gives base "A" and ext
        // "B.C".
        std::string base = part.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : part.substr(dot + 1);
        if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
        for (char ch : base + ext)
            if (ch <= ' ' || std::string("\"*+,/:;<=>?[]|").find(ch) != std::string::npos) return false;
        part.clear();
    }
    return true;
}

// Checks the built-in sections and stores their values in a dos_settings. The first wrong field
// throws, so a caller gets either complete settings or none. Fields that are absent keep the
// defaults already in the settings.
class reader {
public:
    reader(const std::string& file, const std::string& folder) : file_(file), folder_(folder) {}

    // Being noreturn, it lets the checks below stand as plain statements: the code after a failed
    // check is not reached.
    [[noreturn]] void fail(const std::string& field, const std::string& problem, const std::string& allowed) const {
        throw machine_file_error(file_, field, problem, allowed);
    }

    // Refuses misspelt names instead of ignoring them. It does not ask for any field to be
    // present; callers test that themselves.
    void object_fields(const json& j, const std::string& field, std::initializer_list<const char*> names) const {
        if (!j.is_object()) fail(field, "not an object", "an object");
        for (const auto& [key, value] : j.items()) {
            bool known = false;
            std::string list;
            // No early exit on a match: the loop also builds the list of allowed names, which must
            // be complete when the error shows it.
            for (const char* n : names) {
                known = known || key == n;
                list += std::string(list.empty() ? "" : ", ") + n;
            }
            if (!known) fail(field + "." + key, "unknown field", list);
        }
    }

    std::string string_field(const json& j, const std::string& field, const std::string& allowed) const {
        if (!j.is_string()) fail(field, "not a string", allowed);
        return j.get<std::string>();
    }

    // DOS keeps bytes: each character U+0000-U+00FF of the text is one byte, as in the driver sections.
    std::string byte_string_field(const json& j, const std::string& field, size_t max_length) const {
        // The shared field reader reports errors without the machine file's name. They are caught
        // here and thrown again through fail(), so that they read like all other errors of this
        // class.
        try {
            const std::vector<uint8_t> bytes = devices::read_bytes(j, field, max_length);
            return std::string(bytes.begin(), bytes.end());
        } catch (const devices::config_error& e) {
            fail(e.field, e.problem, e.allowed);
        }
    }

    // Takes a JSON whole number or a string such as "0x1F" (31), since JSON has no hexadecimal
    // numbers. A number written with a fraction, such as 3.0, is refused. Both bounds are
    // inclusive, and callers rely on them when they narrow the result to 8 or 16 bits.
    int64_t integer_field(const json& j, const std::string& field, int64_t lo, int64_t hi,
                          const std::string& allowed) const {
        int64_t v = 0;
        if (j.is_number_integer()) {
            // A match needs "0x" in lower case and one to eight hexadecimal digits (a size of 3 to
            // 10). The largest value is thus 0xFFFFFFFF, which fits int64_t, so stoll below cannot
            // throw.
            v = j.get<int64_t>();
        } else if (j.is_string() && j.get<std::string>().rfind("0x", 0) == 0 && j.get<std::string>().size() > 2 &&
                   j.get<std::string>().size() <= 10 &&
                   j.get<std::string>().find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
            v = std::stoll(j.get<std::string>().substr(2), nullptr, 16);
        } else {
            fail(field, "not a whole number", allowed);
        }
        if (v < lo || v > hi) fail(field, "out of range (" + devices::quote_value(j) + ")", allowed);
        return v;
    }

    // What an importer had to assume, for people: checked for its shape and otherwise ignored.
    void notes(const json& j) const {
        const std::string allowed = "a list of strings";
        if (!j.is_array()) fail("notes", "not a list", allowed);
        for (size_t i = 0; i < j.size(); ++i) string_field(j[i], "notes[" + std::to_string(i) + "]", allowed);
    }

    // The fields are handled in the order of this code, not of the file. Each one is independent
    // of the others.
    void dos(const json& j, dos_settings& d) const {
        object_fields(j, "dos", {"version", "true_version", "environment", "shell_name", "drive_c", "files", "buffers"});
        if (j.contains("version")) {
            std::string v = string_field(j["version"], "dos.version", "\"M.mm\", for example \"6.22\"");
            if (!parse_version(v, d.version_major, d.version_minor))
                fail("dos.version", "not a version (" + devices::text_piece(v) + ")", "\"M.mm\", for example \"6.22\"");
        }
        if (j.contains("true_version")) {
            const std::string allowed = "\"M.mm\" (for example \"5.50\", the NT DOS box) or \"unknown\"";
            std::string v = string_field(j["true_version"], "dos.true_version", allowed);
            // Parsed into locals because the result is one word: major in the low byte, minor in
            // the high byte, as BL and BH want it. "5.50" becomes 5 | (50 << 8) = 0x3205.
            uint8_t major = 0, minor = 0;
            if (v == "unknown") d.true_version.reset();
            else if (parse_version(v, major, minor)) d.true_version = static_cast<uint16_t>(major | (minor << 8));
            else fail("dos.true_version", "not a version (" + devices::text_piece(v) + ")", allowed);
        }
        if (j.contains("environment")) {
            const json& env = j["environment"];
            const std::string allowed = "a list of \"NAME=VALUE\" strings";
            if (!env.is_array()) fail("dos.environment", "not a list", allowed);
            for (size_t i = 0; i < env.size(); ++i) {
                std::string field = "dos.environment[" + std::to_string(i) + "]";
                if (!env[i].is_string()) fail(field, "not a string", allowed);
                std::string var = byte_string_field(env[i], field, ENVIRONMENT_STRING_MAX);
                // The first '=' splits name and value: "A=B=C" is A with the value "B=C", and "A="
                // is A with an empty value. An empty name is refused. Repeated names are all kept,
                // in list order.
                auto eq = var.find('=');
                if (eq == std::string::npos || eq == 0) fail(field, "no NAME= in " + devices::quote_text(var), allowed);
                // A zero byte ends an environment string: the variable would be cut and the block broken.
                if (var.find('\0') != std::string::npos) fail(field, "holds a zero byte", allowed);
                d.environment.emplace_back(var.substr(0, eq), var.substr(eq + 1));
            }
        }
        if (j.contains("shell_name")) {
            d.shell_name = byte_string_field(j["shell_name"], "dos.shell_name", MCB_NAME_LENGTH_FIELD);
        }
        if (j.contains("drive_c")) {
            std::string dir = string_field(j["drive_c"], "dos.drive_c", "a host folder");
            // An absolute path stays as it is and a relative one starts at the machine file's
            // folder. An empty string is not joined to that folder, so it fails the folder check
            // below instead of silently meaning the folder itself.
            d.drive_c = dir.empty() || dir[0] == '/' ? dir : folder_ + "/" + dir;
            // With an error_code, is_directory returns false instead of throwing, so a missing or
            // unreachable folder is reported as a wrong field.
            std::error_code error;
            if (!std::filesystem::is_directory(*d.drive_c, error))
                fail("dos.drive_c", "no folder " + *d.drive_c, "a host folder, relative to the machine file's folder");
        }
        if (j.contains("files")) files(j["files"], d);
        if (j.contains("buffers"))
            d.buffers = static_cast<uint16_t>(integer_field(j["buffers"], "dos.buffers", SECTOR_BUFFERS_MIN,
                                                            SECTOR_BUFFERS_MAX, "1 to 99, as BUFFERS= takes"));
    }

    void files(const json& list, dos_settings& d) const {
        const std::string allowed = "a list of {\"path\": \"C:\\\\DIR\\\\NAME.EXT\", \"content\" or \"source\"}";
        if (!list.is_array()) fail("dos.files", "not a list", allowed);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string field = "dos.files[" + std::to_string(i) + "]";
            const json& f = list[i];
            object_fields(f, field, {"path", "content", "source"});
            if (!f.contains("path")) fail(field + ".path", "missing", "a full DOS path on C:");
            placed_file p;
            // Put in upper case before the check, so "c:\dir\a.com" is accepted and stored as
            // "C:\DIR\A.COM".
            p.dos_path = upper(string_field(f["path"], field + ".path", "a full DOS path on C:"));
            if (!valid_dos_path(p.dos_path))
                fail(field + ".path", "not a full 8.3 path on C: (" + devices::text_piece(p.dos_path) + ")", "C:\\DIR\\NAME.EXT");
            // The two tests are equal when both fields are there or both are missing; either way
            // it is unclear where the bytes come from.
            if (f.contains("content") == f.contains("source"))
                fail(field, "needs exactly one of content and source", "\"content\": text or \"source\": host file");
            if (f.contains("content")) {
                std::string text = string_field(f["content"], field + ".content", "a string");
                p.content.assign(text.begin(), text.end());
            } else {
                std::string src = string_field(f["source"], field + ".source", "a host file");
                std::string host = src;
                // The prefix must be tested first: it does not begin with '/', so the next branch
                // would take it for a path relative to the machine file.
                if (src.rfind(PROGRAM_DIR_PREFIX, 0) == 0) host = program_dir + "/" + src.substr(std::string(PROGRAM_DIR_PREFIX).size());
                else if (src.empty() || src[0] != '/') host = folder_ + "/" + src;
                bool not_regular = false;
                auto content = read_host_file(host, DOS_FILE_MAX, &not_regular);
                // Tested before the missing content, so that this more exact message wins when
                // both apply.
                if (not_regular) fail(field + ".source", host + " is not a regular file", "a readable host file");
                if (!content) fail(field + ".source", "cannot read " + host, "a readable host file");
                p.content = std::move(*content);
            }
            d.files.push_back(std::move(p));
        }
    }

    // Writes to the same dos_settings as dos() but to other fields, so it does not matter which of
    // the two runs first.
    void video(const json& j, dos_settings& d) const {
        object_fields(j, "video", {"mode", "rows", "attribute"});
        if (j.contains("mode")) {
            // The range check comes first so that the cast to a byte cannot turn a value such as
            // 259 into 3. Modes 4 to 6 pass it and are refused on the next line.
            d.video_mode = static_cast<uint8_t>(integer_field(j["mode"], "video.mode", 3, 7, "3 (colour) or 7 (mono)"));
            if (d.video_mode != 3 && d.video_mode != 7) fail("video.mode", "not a text mode", "3 (colour) or 7 (mono)");
        }
        if (j.contains("rows")) {
            d.rows = static_cast<uint8_t>(integer_field(j["rows"], "video.rows", 25, 50, "25, 43 or 50"));
            if (d.rows != 25 && d.rows != 43 && d.rows != 50) fail("video.rows", "not a row count", "25, 43 or 50");
        }
        if (j.contains("attribute"))
            d.start_attribute = static_cast<uint8_t>(
                integer_field(j["attribute"], "video.attribute", 0, 255, "0-255 or \"0x00\"-\"0xFF\""));
    }

    // Set by parse_machine_file() after construction; it must be in place before dos() runs,
    // because files() builds "@PROGRAM_DIR@/" paths from it.
    std::string program_dir;

    static constexpr size_t MCB_NAME_LENGTH_FIELD = 8;

private:
    std::string file_;
    std::string folder_;
};

}  // namespace

// One short line whatever the file holds or is called.
machine_file_error::machine_file_error(const std::string& file, const std::string& field, const std::string& problem,
                                       const std::string& allowed)
    : std::runtime_error(devices::one_line(file, devices::MESSAGE_PART_MAX) + ": " +
                         devices::one_line(field, devices::MESSAGE_PART_MAX) + ": " +
                         devices::one_line(problem, devices::MESSAGE_PART_MAX) +
                         (allowed.empty() ? "" : "; allowed: " + devices::one_line(allowed, devices::MESSAGE_PART_MAX))) {}

// An empty sub_field blames the section itself. Otherwise "usb_host" and "hosts[0]" are reported
// as "usb_host.hosts[0]".
void section_context::fail(const std::string& sub_field, const std::string& problem, const std::string& allowed) const {
    throw machine_file_error(file, sub_field.empty() ? field : field + "." + sub_field, problem, allowed);
}

// Assigns by name, so a second registration of the same name replaces the first. It must run
// before a file is parsed, which a file-scope object achieves by running at program start.
machine_section_registration::machine_section_registration(const char* name, section_factory factory) {
    registry()[name] = std::move(factory);
}

const std::map<std::string, section_factory>& machine_sections() { return registry(); }

// Works in three steps: parse the text with a depth limit, check that the top level is an object,
// then hand each key to its reader or registered factory. No machine is touched; driver sections
// only leave installers in the result for the caller to run later.
machine_description parse_machine_file(const std::string& text, const std::string& file,
                                       const std::string& program_dir) {
    json j;
    // Nothing in a machine file nests deeper; a deeper text is refused before it is built.
    const auto depth_bound = [&](int depth, json::parse_event_t event, json&) {
        // The outermost object starts at depth 0, so 32 nested levels have depths 0 to 31 and the
        // 33rd, at depth 32, is refused.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= static_cast<int>(NESTING_MAX)) {
            // This is not a json::exception, so it passes the catch below and keeps its own
            // message.
            throw machine_file_error(file, "(file)", "nested deeper than " + std::to_string(NESTING_MAX) + " levels",
                                     "a JSON object");
        }
        // True keeps the value; false would make the parser drop it from the result.
        return true;
    };
    try {
        j = json::parse(text, depth_bound);
    } catch (const json::exception& e) {
        // Also a number beyond a double's range.
        const json_problem problem = describe_json_problem(e, text);
        throw machine_file_error(file, problem.place, "not valid JSON: " + problem.what, "");
    }
    reader r(file, folder_of(file));
    r.program_dir = program_dir;
    if (!j.is_object()) r.fail("(file)", "not an object", "a JSON object");
    machine_description out;
    std::string allowed = "description, notes, dos, video";
    // Built from the registry, so the error for an unknown section also names the driver sections
    // linked into this program.
    for (const auto& [name, factory] : machine_sections()) allowed += ", " + name;
    // nlohmann::json keeps an object's keys sorted, so sections are read, and their installers
    // queued, by name and not by their place in the text.
    for (const auto& [key, value] : j.items()) {
        if (key == "description") {
            r.string_field(value, key, "a string");
        } else if (key == "notes") {
            r.notes(value);
        } else if (key == "dos") {
            r.dos(value, out.dos);
        } else if (key == "video") {
            r.video(value, out.dos);
        } else {
            // Reached only for names not handled above: a factory registered as "dos" or "video"
            // would never be called.
            auto it = machine_sections().find(key);
            if (it == machine_sections().end()) r.fail(key, "unknown section", allowed);
            // The factory checks the whole section now and throws if it is wrong; what it returns
            // is stored, not run. A bad later section therefore cannot leave a machine half set
            // up.
            out.installers.push_back(it->second(value, section_context{file, key}));
        }
    }
    return out;
}

namespace {
// The system's reason, in lower case as the rest of the line: "no such file or directory", "permission denied".
std::string why_unreadable(const std::string& file) {
    // Opens the file again only to learn the reason. If that works, opening was not the obstacle
    // and the failure is put down to reading. Otherwise errno is used at once, before another call
    // can change it.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f) {
        std::fclose(f);
        return "a read failed";
    }
    std::string reason = std::strerror(errno);
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}
}  // namespace

machine_description read_machine_file(const std::string& file, const std::string& program_dir) {
    bool not_regular = false;
    // SIZE_MAX sets no practical limit on the size of a machine file, unlike the DOS_FILE_MAX
    // given for placed files.
    const auto text = read_host_file(file, SIZE_MAX, &not_regular);
    if (not_regular) throw machine_file_error(file, "(file)", "not a regular file", "a readable JSON file");
    if (!text) throw machine_file_error(file, "(file)", "cannot be read: " + why_unreadable(file), "a readable JSON file");
    return parse_machine_file(std::string(text->begin(), text->end()), file, program_dir);
}

}  // namespace pcsim
