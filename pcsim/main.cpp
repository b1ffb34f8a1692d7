// The pcsim command: the command line, terminal set-up, one run; the exit status is the DOS return code.
#include <csignal>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "pcsim/command_line.h"
#include "pcsim/import/host_machine.h"

namespace {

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

// A machine file, or "host" / "host:ROOT" for the live USB bus and printers of this Linux machine.
pcsim::machine_description load_machine(const std::string& argument, const std::string& program_dir,
                                        std::vector<std::string>& notes) {
    const auto root = pcsim::import::host_machine_root(argument);
    if (!root) return pcsim::read_machine_file(argument, program_dir);
    return pcsim::import::host_machine(root->sysfs_root, root->printer_folder, notes);
}

int run(int argc, char** argv) {
    pcsim::command_line line;
    try {
        line = pcsim::read_command_line(std::vector<std::string>(argv + 1, argv + argc), load_machine);
    } catch (const pcsim::command_line_error& e) {
        pcsim::write_refusal(stderr, e);
        return pcsim::EXIT_PCSIM_FAILURE;
    }
    pcsim::write_notes(stderr, line);
    if (line.help || line.version) {
        (line.help ? pcsim::write_help : pcsim::write_version)(stdout);
        return 0;
    }
    line.config.live_view = isatty(1) != 0;
    // A terminal shows the live screen; elsewhere (a pipe, a file, a log) the screen as text, unless
    // --console-bytes asks for the bytes as the program wrote them.
    line.config.screen_text = line.config.screen_text && !line.config.live_view;
    line.config.keyboard = !line.config.keys && isatty(0) != 0;
    std::optional<raw_terminal> raw;
    if (line.config.keyboard) raw.emplace();
    return pcsim::run_command_line(std::move(line), stdout, stderr);
}

}  // namespace

// Whatever escapes ends pcsim as any failure of the virtual PC does, never as a crash.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        pcsim::write_failure(stderr, e.what());
    } catch (...) {
        pcsim::write_failure(stderr, "an unexpected failure");
    }
    return pcsim::EXIT_PCSIM_FAILURE;
}
