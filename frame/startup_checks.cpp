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
constexpr char SHELL_NAMES[] = "COMMAND\0" "CMD\0" "NDOS\0" "4DOS\0" "4NT\0" "4OS2\0" "";
// AX=3306h's BX in the DOS box of Windows NT: version 5.50.
constexpr uint16_t WINDOWS_NT_TRUE_VERSION = 0x3205;
constexpr uint8_t EXIT_WINDOWS_NT = 3;
constexpr char WINDOWS_NT_MESSAGE[] = "\nThis program does not work correctly underneath Windows NT.\n";

bool same_name_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' || *b != '\0'; ++a, ++b)
        if (upper_ascii(*a) != upper_ascii(*b)) return false;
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
        if (same_name_ignoring_case(name, shell)) {
            started_from_shell = 1;
            return;
        }
        if (*shell == '\0') return;
        while (*shell != '\0') ++shell;
    }
}

void stamp_own_name() { dos_set_own_block_name(program_name); }

void refuse_windows_nt() {
    if (dos_true_version() != WINDOWS_NT_TRUE_VERSION) return;
    stream_write_text(STDERR_HANDLE, WINDOWS_NT_MESSAGE);
    error_beep();
    end_run(EXIT_WINDOWS_NT);
}
