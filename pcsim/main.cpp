// The pcsim command: options, machine file, terminal set-up, one run; the exit status is the DOS return code.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "pcsim/machine.h"
#include "pcsim/machine_file.h"

namespace {

using pcsim::EXIT_PCSIM_FAILURE;

const char USAGE[] =
    "usage: pcsim [--machine FILE] [--drive-c DIR] [--stdout-file FILE] [--screen-log FILE] [--keys KEYS]\n"
    "             [--parent NAME] [--env NAME=VALUE]... [--trace FILE] [--stats FILE] [--budget N]\n"
    "             PROGRAM [ARGS...]\n";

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

std::string folder_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    pcsim::run_config config;
    std::optional<std::string> machine_file, drive_c, parent;
    std::vector<std::pair<std::string, std::string>> env;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) break;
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
            pcsim::machine_description d = pcsim::read_machine_file(*machine_file, folder_of(config.program));
            config.dos = std::move(d.dos);
            config.installers = std::move(d.installers);
        }
    } catch (const pcsim::machine_file_error& e) {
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
    config.keyboard = !config.keys && isatty(0) != 0;

    std::optional<raw_terminal> raw;
    if (config.keyboard) raw.emplace();
    try {
        pcsim::machine m(std::move(config));
        return m.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pcsim: %s\n", e.what());
        return EXIT_PCSIM_FAILURE;
    }
}
