// The pcsim command: options, machine file, terminal set-up, one run; the exit status is the DOS return code.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "pcsim/bios/bios_layout.h"
#include "pcsim/dos/dos_layout.h"
#include "pcsim/import/host_machine.h"
#include "pcsim/machine.h"
#include "pcsim/machine_file.h"
#include "pcsim/screen/png_screen.h"

namespace {

using pcsim::EXIT_PCSIM_FAILURE;

const char USAGE[] =
    "usage: pcsim [--machine FILE] [--drive-c DIR] [--stdout-file FILE] [--screen-log FILE] [--keys KEYS]\n"
    "             [--parent NAME] [--env NAME=VALUE]... [--trace FILE] [--stats FILE] [--budget N]\n"
    "             [--png FILE] [--screen-text] PROGRAM [ARGS...]\n";

const char HELP[] =
    "Runs a DOS program on a virtual PC (pcsim/README.md has the details).\n"
    "  --machine FILE      the machine file (drivers, DOS and video settings); \"host\" or \"host:ROOT\":\n"
    "                      the USB bus and USB printers of this Linux machine (or a copy of them in ROOT)\n"
    "  --drive-c DIR       the host folder that is drive C: (default: PROGRAM's folder)\n"
    "  --stdout-file FILE  DOS standard output goes to FILE, as >FILE does\n"
    "  --screen-log FILE   the screen history and the final screen as text\n"
    "  --png FILE          the final screen as a PNG picture in the look of a VGA text screen\n"
    "  --screen-text       standard output, when not a terminal, gets what the screen showed as UTF-8 text\n"
    "                      (history and final screen) instead of the console's bytes; for logs\n"
    "  --keys KEYS         the key script (\\r, \\e, \\xHH, \\w<ms>; ...)\n"
    "  --parent NAME       the root shell's block name (default COMMAND)\n"
    "  --env NAME=VALUE    adds a variable to the root environment\n"
    "  --trace FILE        one line per program start and end, key, beep and driver call\n"
    "  --stats FILE        instruction and DOS call counts, peak memory\n"
    "  --budget N          instructions the run may execute (default 200000000)\n"
    "  --help              this text\n"
    "The exit status is PROGRAM's DOS return code, or 125 when the virtual PC fails.\n";

// CH bit 5 of the cursor shape (INT 10h AH=01h) turns the cursor off.
constexpr uint16_t CURSOR_SHAPE_HIDDEN = 0x2000;

int usage_error(const std::string& message) {
    std::fprintf(stderr, "pcsim: %s\n%s", message.c_str(), USAGE);
    return EXIT_PCSIM_FAILURE;
}

// The terminal settings to put back, also when Ctrl-C or a kill ends pcsim while keys come from the keyboard.
termios saved_terminal{};

extern "C" void restore_terminal_and_exit(int signal_number) {
    tcsetattr(0, TCSANOW, &saved_terminal);
    _exit(128 + signal_number);
}

// Keeps the terminal in raw mode (no line editing, no echo) while keys come from the keyboard.
class raw_terminal {
public:
    raw_terminal() {
        if (tcgetattr(0, &saved_terminal) != 0) return;
        termios raw = saved_terminal;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        std::signal(SIGINT, restore_terminal_and_exit);
        std::signal(SIGTERM, restore_terminal_and_exit);
        std::signal(SIGHUP, restore_terminal_and_exit);
        active_ = tcsetattr(0, TCSANOW, &raw) == 0;
    }
    ~raw_terminal() {
        if (active_) tcsetattr(0, TCSANOW, &saved_terminal);
    }
    raw_terminal(const raw_terminal&) = delete;
    raw_terminal& operator=(const raw_terminal&) = delete;

private:
    bool active_ = false;
};

// --parent takes \\ and \xHH for bytes that a shell cannot pass.
bool unescape_name(const std::string& text, std::string& out) {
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
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The final screen as a picture, drawn with the console font that Debian ships.
void write_png(const pcsim::machine& m, const std::string& file) {
    const pcsim::screen& video = m.video;
    pcsim::text_picture picture;
    picture.rows = video.rows();
    for (uint8_t row = 0; row < video.rows(); ++row) {
        std::vector<uint16_t> cells = video.row_cells(row);
        picture.cells.insert(picture.cells.end(), cells.begin(), cells.end());
    }
    picture.cursor_row = video.cursor_row();
    picture.cursor_column = video.cursor_column();
    uint16_t shape = m.read_struct<pcsim::bios_data_area>(pcsim::linear(pcsim::BDA_SEGMENT, 0)).cursor_shape;
    picture.cursor_shown = (shape & CURSOR_SHAPE_HIDDEN) == 0;
    picture.monochrome = video.mode() == pcsim::MODE_MONO_TEXT;
    pcsim::write_screen_png(file, picture, pcsim::load_console_font(pcsim::DEFAULT_CONSOLE_FONT));
}

std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A machine file, or "host" / "host:ROOT" for the live USB bus and printers of this Linux machine (notes on standard error).
pcsim::machine_description load_machine(const std::string& argument, const std::string& program_dir) {
    const auto root = pcsim::import::host_machine_root(argument);
    if (!root) return pcsim::read_machine_file(argument, program_dir);
    std::vector<std::string> notes;
    pcsim::machine_description d = pcsim::import::host_machine(root->sysfs_root, root->printer_folder, notes);
    for (const std::string& note : notes) std::fprintf(stderr, "pcsim: host: %s\n", note.c_str());
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    pcsim::run_config config;
    std::optional<std::string> machine_file, drive_c, parent, png_file;
    bool screen_text = false;
    std::vector<std::pair<std::string, std::string>> env;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) break;
        if (a == "--help") {
            std::printf("%s%s", USAGE, HELP);
            return 0;
        }
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        std::optional<std::string> v;
        if (a == "--machine") ok = value(machine_file);
        else if (a == "--drive-c") ok = value(drive_c);
        else if (a == "--stdout-file") ok = value(config.stdout_file);
        else if (a == "--screen-log") ok = value(config.screen_log);
        else if (a == "--keys") ok = value(config.keys);
        else if (a == "--parent") ok = value(parent);
        else if (a == "--trace") ok = value(config.trace_file);
        else if (a == "--stats") ok = value(config.stats_file);
        else if (a == "--png") ok = value(png_file);
        else if (a == "--screen-text") screen_text = true;
        else if (a == "--env") {
            ok = value(v);
            if (ok) {
                auto eq = v->find('=');
                if (eq == std::string::npos || eq == 0) return usage_error("--env needs NAME=VALUE, not \"" + *v + "\"");
                env.emplace_back(v->substr(0, eq), v->substr(eq + 1));
            }
        } else if (a == "--budget") {
            ok = value(v);
            if (ok) {
                if (v->empty() || v->find_first_not_of("0123456789") != std::string::npos || v->size() > 18)
                    return usage_error("--budget needs a whole number of instructions, not \"" + *v + "\"");
                config.budget = std::stoull(*v);
            }
        } else {
            return usage_error("unknown option " + a);
        }
        if (!ok) return usage_error(a + " needs a value");
    }
    if (i >= argc) return usage_error("no PROGRAM given");
    config.program = argv[i++];
    for (; i < argc; ++i) config.tail += std::string(" ") + argv[i];

    try {
        if (machine_file) {
            pcsim::machine_description d = load_machine(*machine_file, folder_of(config.program));
            config.dos = std::move(d.dos);
            config.installers = std::move(d.installers);
        }
    } catch (const std::runtime_error& e) {   // a machine file error, or a host bus that cannot be read
        std::fprintf(stderr, "pcsim: %s\n", e.what());
        return EXIT_PCSIM_FAILURE;
    }
    for (auto& [name, val] : env) {
        bool replaced = false;
        for (auto& existing : config.dos.environment)
            if (existing.first == name) {
                existing.second = val;
                replaced = true;
            }
        if (!replaced) config.dos.environment.emplace_back(name, val);
    }
    if (parent) {
        std::string name;
        if (!unescape_name(*parent, name)) return usage_error("--parent: only \\\\ and \\xHH escapes are known");
        if (name.size() > pcsim::MCB_NAME_LENGTH) return usage_error("--parent takes at most 8 bytes");
        config.dos.shell_name = name;
    }
    if (drive_c) config.dos.drive_c = *drive_c;
    if (!config.dos.drive_c) config.dos.drive_c = folder_of(config.program);
    config.live_view = isatty(1) != 0;
    config.screen_text = screen_text && !config.live_view;
    config.keyboard = !config.keys && isatty(0) != 0;

    std::optional<raw_terminal> raw;
    if (config.keyboard) raw.emplace();
    try {
        pcsim::machine m(std::move(config));
        int status = m.run();
        if (png_file) write_png(m, *png_file);
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pcsim: %s\n", e.what());
        return EXIT_PCSIM_FAILURE;
    }
}
