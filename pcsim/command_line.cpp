// pcsim's command line: the options and the machine file into the settings of one run, and that run.
#include "pcsim/command_line.h"

#include <cctype>
#include <filesystem>

#include "pcsim/bios/bios_layout.h"
#include "pcsim/devices/short_text.h"
#include "pcsim/dos/dos_layout.h"
#include "pcsim/machine_file.h"
#include "pcsim/screen/png_screen.h"
#include "pcsim/tools_version.h"

namespace pcsim {

namespace {

// Printed alone under a refused command line and ahead of HELP for --help, so an option added to
// the parser has to be named in both texts.
const char USAGE[] =
    "usage: pcsim [--machine FILE] [--drive-c DIR] [--stdout-file FILE] [--screen-log FILE] [--keys KEYS]\n"
    "             [--parent NAME] [--env NAME=VALUE]... [--trace FILE] [--stats FILE] [--budget N]\n"
    "             [--png FILE] [--console-bytes] PROGRAM [ARGS...]\n"
    "       pcsim --help | --version\n";

// The defaults and exit codes here are plain text, not built from the constants the code uses, so
// a changed default has to be changed here too.
const char HELP[] =
    "Runs a DOS program on a virtual PC (pcsim/README.md has the details). At a terminal the screen is\n"
    "shown live and the keyboard answers; piped or redirected, standard output gets what the screen\n"
    "showed, as UTF-8 text at the end of the run.\n"
    "  --machine FILE      the machine file (drivers, DOS and video settings), as machines/default.json;\n"
    "                      \"host\" or \"host:ROOT\": the USB bus and USB printers of this Linux machine\n"
    "                      (or a copy of them in ROOT). Without --machine the PC has DOS 5.00 and no\n"
    "                      drivers: PLUGLIST and DYEMETER then say that no driver answers\n"
    "  --drive-c DIR       the host folder that is drive C: (default: PROGRAM's folder)\n"
    "  --stdout-file FILE  DOS standard output goes to FILE, as >FILE does\n"
    "  --screen-log FILE   the screen history and the final screen as text\n"
    "  --png FILE          the final screen as a PNG picture in the look of a VGA text screen\n"
    "  --console-bytes     standard output, when not a terminal, gets the console's bytes as the program\n"
    "                      wrote them (code page 437) instead of what the screen showed as UTF-8 text\n"
    "  --keys KEYS         the key script (\\r, \\e, \\xHH, \\w<ms>; ...); without it the keyboard\n"
    "                      answers at a terminal, and elsewhere a wait for a key ends the run\n"
    "  --parent NAME       the root shell's block name (default COMMAND)\n"
    "  --env NAME=VALUE    adds a variable to the root environment\n"
    "  --trace FILE        one line per program start and end, key, beep and driver call\n"
    "  --stats FILE        instruction and DOS call counts, peak memory\n"
    "  --budget N          instructions the run may execute (default 200000000)\n"
    "  --help              this text\n"
    "  --version           pcsim's version\n"
    "Exit status: PROGRAM's DOS return code (0-255), or 125 when the virtual PC fails or refuses the\n"
    "command line (one \"pcsim: \" line on standard error says why); --help and --version give 0.\n";

// CH bit 5 of the cursor shape (INT 10h AH=01h) turns the cursor off.
constexpr uint16_t CURSOR_SHAPE_HIDDEN = 0x2000;
// More digits could pass what 64 bits hold.
constexpr size_t BUDGET_DIGITS_MAX = 18;

// Passes true for show_usage, so the usage text follows the message; refusals over a file or
// folder throw command_line_error directly with false. As it never returns, callers go on as if
// their check had passed.
[[noreturn]] void refuse_option(const std::string& problem) { throw command_line_error(problem, true); }

// --parent takes \\ and \xHH for bytes that a shell cannot pass.
bool unescape_name(const std::string& text, std::string& out) {
    // On false, `out` keeps the part decoded so far, so a caller must look at the result before
    // using it.
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            // Both digits were checked above, so stoi has no reason to throw. Any byte from 00 to
            // FF can result, and a zero byte stays in the string and counts in its length.
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // Together with the loop's own ++i this passes the four characters of the escape: in
            // A\x41B the backslash is at 1, i becomes 4 and then 5, and the result is AAB.
            i += 3;
        } else {
            // Reached by an unknown escape, by \x with fewer than two hex digits, and by a lone
            // backslash at the end.
            return false;
        }
    }
    return true;
}

// A bare name such as "default" that names no file: the machine files that come with pcsim are in
// machines/, and the refusal says what to type.
std::string machine_name_refusal(const std::string& name) {
    // A relative path, so the file is found only when pcsim is started in the folder that holds
    // machines/.
    const std::string shipped = "machines/" + name + ".json";
    std::error_code error;
    if (std::filesystem::is_regular_file(shipped, error))
        return "--machine " + name + ": no such file; for " + shipped + " type --machine " + shipped;
    return "--machine " + name + ": no such file; give the path of a machine file, such as " +
           "machines/default.json, or host";
}

std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // "a/b.exe" gives "a" and "b.exe" gives "."; for "/b.exe" the slash is at 0 and substr would
    // give an empty string, hence the root case.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The final screen as a picture, drawn with the console font that Debian ships.
void write_png(const machine& m, const std::string& file) {
    const screen& video = m.video;
    text_picture picture;
    picture.rows = video.rows();
    for (uint8_t row = 0; row < video.rows(); ++row) {
        std::vector<uint16_t> cells = video.row_cells(row);
        // Rows are appended from the top down, so the picture's cells form one run in reading
        // order.
        picture.cells.insert(picture.cells.end(), cells.begin(), cells.end());
    }
    picture.cursor_row = video.cursor_row();
    picture.cursor_column = video.cursor_column();
    // The shape is read from the BIOS data area in the machine's memory, where INT 10h AH=01h
    // stores CX. The shapes a mode set leaves, 0607h and 0B0Ch, have bit 2000h clear and show the
    // cursor; CX=2000h hides it.
    uint16_t shape = m.read_struct<bios_data_area>(linear(BDA_SEGMENT, 0)).cursor_shape;
    picture.cursor_shown = (shape & CURSOR_SHAPE_HIDDEN) == 0;
    picture.monochrome = video.mode() == MODE_MONO_TEXT;
    write_screen_png(file, picture, load_console_font(DEFAULT_CONSOLE_FONT));
}

}  // namespace

// Arguments are any bytes: the problem that quotes one stays one line.
command_line_error::command_line_error(const std::string& problem, bool usage)
    : std::runtime_error(devices::one_line(problem, devices::MESSAGE_LINE_MAX)), show_usage(usage) {}

// Has the parameters read_command_line passes to its loader. This one adds no notes, so the last
// stays unnamed.
machine_description load_machine_file(const std::string& file, const std::string& program_dir,
                                      std::vector<std::string>&) {
    return read_machine_file(file, program_dir);
}

command_line read_command_line(const std::vector<std::string>& args, const machine_loader& load) {
    command_line line;
    run_config& config = line.config;
    config.screen_text = true;   // only where standard output is no terminal: the caller decides that
    // Held back until the whole line is read: loading the machine file replaces config.dos, and
    // would wipe out values written there earlier.
    std::optional<std::string> machine_file, drive_c, parent;
    std::vector<std::pair<std::string, std::string>> env;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The first argument without a leading "--" is PROGRAM, even one such as "-x". Whatever
        // follows belongs to the program, so "PROG --help" hands it --help.
        if (a.rfind("--", 0) != 0) break;
        if (a == "--help" || a == "--version") {
            (a == "--help" ? line.help : line.version) = true;
            // Returns with no program set and the rest of the line unchecked, so the caller has to
            // test help and version before running anything.
            return line;
        }
        auto value = [&](std::optional<std::string>& into) {
            // The next argument is taken whatever it looks like, even if it begins with "--". When
            // an option is repeated, the last value stands.
            if (i + 1 >= args.size()) refuse_option(a + " needs a value");
            into = args[++i];
        };
        std::optional<std::string> v;
        if (a == "--machine") value(machine_file);
        else if (a == "--drive-c") value(drive_c);
        else if (a == "--stdout-file") value(config.stdout_file);
        else if (a == "--screen-log") value(config.screen_log);
        else if (a == "--keys") value(config.keys);
        else if (a == "--parent") value(parent);
        else if (a == "--trace") value(config.trace_file);
        else if (a == "--stats") value(config.stats_file);
        else if (a == "--png") value(line.png_file);
        else if (a == "--console-bytes") config.screen_text = false;
        else if (a == "--screen-text") config.screen_text = true;   // the default; older command lines name it
        else if (a == "--env") {
            value(v);
            // The first '=' splits, so A=B=C sets A to "B=C", and "A=" gives an empty value.
            auto eq = v->find('=');
            if (eq == std::string::npos || eq == 0) refuse_option("--env needs NAME=VALUE, not " + devices::quote_text(*v));
            env.emplace_back(v->substr(0, eq), v->substr(eq + 1));
        } else if (a == "--budget") {
            value(v);
            if (v->empty() || v->find_first_not_of("0123456789") != std::string::npos || v->size() > BUDGET_DIGITS_MAX)
                refuse_option("--budget needs a whole number of instructions, not " + devices::quote_text(*v));
            // At most 18 digits get here, and 999999999999999999 is below 2^64, so stoull cannot
            // overflow.
            config.budget = std::stoull(*v);
        } else {
            refuse_option("unknown option " + devices::text_piece(a));
        }
    }
    if (i >= args.size()) refuse_option("no PROGRAM given");
    config.program = args[i++];
    // Each argument brings its own leading space: "PROG a b" gives the tail " a b". One argument
    // "a b" gives the same tail as two.
    for (; i < args.size(); ++i) config.tail += " " + args[i];

    if (machine_file) {
        try {
            // Has to come before --env, --parent and --drive-c are applied, as those override what
            // the file sets.
            machine_description d = load(*machine_file, folder_of(config.program), line.notes);
            config.dos = std::move(d.dos);
            config.installers = std::move(d.installers);
        } catch (const std::runtime_error& e) {   // a machine file error, or a host bus that cannot be read
            std::error_code error;
            // Looked at only after the loader has failed. A bare name that does not exist gets the
            // hint about machines/; a path, a name starting with "host" or an existing file keeps
            // the loader's own message.
            if (machine_file->find('/') == std::string::npos && machine_file->rfind("host", 0) != 0 &&
                !std::filesystem::exists(*machine_file, error))
                throw command_line_error(machine_name_refusal(*machine_file), false);
            throw command_line_error(e.what(), false);
        }
    }
    for (auto& [name, val] : env) {
        bool replaced = false;
        // Names match by exact case. A match keeps its place in the environment, and a second
        // --env for the same name overwrites the first.
        for (auto& existing : config.dos.environment)
            if (existing.first == name) {
                existing.second = val;
                replaced = true;
            }
        if (!replaced) config.dos.environment.emplace_back(name, val);
    }
    if (parent) {
        std::string name;
        if (!unescape_name(*parent, name)) refuse_option("--parent: only \\\\ and \\xHH escapes are known");
        // Measured after unescaping, so \x41 counts as one byte, not four.
        if (name.size() > MCB_NAME_LENGTH) refuse_option("--parent takes at most 8 bytes");
        config.dos.shell_name = name;
    }
    if (drive_c) {
        std::error_code error;
        if (!std::filesystem::is_directory(*drive_c, error))
            throw command_line_error("--drive-c: no folder " + *drive_c, false);
        config.dos.drive_c = *drive_c;
    }
    // Drive C: comes from --drive-c first, then from the machine file, and last from the program's
    // folder.
    if (!config.dos.drive_c) config.dos.drive_c = folder_of(config.program);
    return line;
}

void write_failure(FILE* err, const std::string& problem) {
    std::fprintf(err, "pcsim: %s\n", devices::one_line(problem, devices::MESSAGE_LINE_MAX).c_str());
}

void write_help(FILE* out) { std::fprintf(out, "%s%s", USAGE, HELP); }

void write_version(FILE* out) { std::fprintf(out, "pcsim %s, the virtual PC of PLUGLIST and DYEMETER\n", TOOLS_VERSION); }

void write_notes(FILE* err, const command_line& line) {
    for (const std::string& note : line.notes) write_failure(err, "host: " + note);
}

void write_refusal(FILE* err, const command_line_error& error) {
    // The message goes first, so the line saying why stands above the usage text.
    write_failure(err, error.what());
    if (error.show_usage) std::fputs(USAGE, err);
}

int run_command_line(command_line line, FILE* out, FILE* err) {
    try {
        // Only config is moved from; line.png_file is still read after the run.
        machine m(std::move(line.config));
        // Both streams are set before run(), since a key wait at the terminal already draws to and
        // flushes host_stdout.
        m.host_stdout = out;
        m.host_stderr = err;
        int status = m.run();
        // Drawn after the run from the machine's last state. An exception here ends in the handler
        // below, so the failure status replaces the program's return code.
        if (line.png_file) write_png(m, *line.png_file);
        return status;
    } catch (const std::exception& e) {
        write_failure(err, e.what());
        return EXIT_PCSIM_FAILURE;
    }
}

}  // namespace pcsim
