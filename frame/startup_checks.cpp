// Start-up checks: the parent shell, the own block name, the refusal of Windows NT.
#include "frame/startup_checks.h"

#include "frame/ascii.h"
#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"

uint16_t started_from_shell = 0;

namespace {
constexpr uint16_t BLOCK_NAME_SIZE = 8;
// One string of names, each ending in its NUL, with no table of pointers to them (for size). The
// last is the empty name that the array's own NUL ends: a shell that leaves its block unnamed.
// In capitals: is_shell_name upper-cases only the block's name.
constexpr char SHELL_NAMES[] = "COMMAND\0" "CMD\0" "NDOS\0" "4DOS\0" "4NT\0" "4OS2\0" "";
// AX=3306h's BX in the DOS box of Windows NT: version 5.50.
constexpr uint16_t WINDOWS_NT_TRUE_VERSION = 0x3205;
constexpr uint8_t EXIT_WINDOWS_NT = 3;
constexpr char WINDOWS_NT_MESSAGE[] = "\nThis program does not work correctly underneath Windows NT.\n";

// The shell names stand in capitals, so only the block's name is upper-cased: one call a
// character, for size.
bool is_shell_name(const char* block_name, const char* shell) {
    for (; *block_name != '\0' || *shell != '\0'; ++block_name, ++shell)
        if (upper_ascii(*block_name) != *shell) return false;
    return true;
}
}  // namespace

void check_parent_shell() {
    // A name of all eight characters ends at the buffer's own NUL.
    char name[BLOCK_NAME_SIZE + 1];
    dos_parent_block_name(name);
    name[BLOCK_NAME_SIZE] = '\0';
    started_from_shell = 0;
    for (const char* shell = SHELL_NAMES;; ++shell) {
        if (is_shell_name(name, shell)) {
            started_from_shell = 1;
            return;
        }
        if (*shell == '\0') return;
        while (*shell != '\0') ++shell;
    }
}

void stamp_own_name(const char* program_name) { dos_set_own_block_name(program_name); }

void refuse_windows_nt() {
    if (dos_true_version() != WINDOWS_NT_TRUE_VERSION) return;
    stream_write_text(STDERR_HANDLE, WINDOWS_NT_MESSAGE);
    error_beep();
    end_run(EXIT_WINDOWS_NT);
}
