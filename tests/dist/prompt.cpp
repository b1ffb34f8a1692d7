// PROMPT: a line typed at the command prompt, for whole runs of an installed package.
//   PROMPT <directory> <command> [arguments]
// Changes to the directory, finds the command as the command shell does (a name without a
// path: the current directory first, then each directory of PATH, and in each NAME.COM before
// NAME.EXE), runs it with the tail " arguments" and ends with its return code. Its own block
// bears the shell's name, so the program sees itself started from the prompt.
#include "frame/dos.h"
#include "frame/platform/machine.h"
#include "tests/fixtures/dos/tail.h"

namespace {

constexpr uint8_t DOS_INT = 0x21;
constexpr uint16_t DOS_CHANGE_DIRECTORY = 0x3B00;  // AH=3Bh, DS:DX the path
constexpr uint8_t EXIT_BAD_COMMAND = 1;
const char SHELL_BLOCK_NAME[8] = {'C', 'O', 'M', 'M', 'A', 'N', 'D', 0};
constexpr uint16_t PATH_CAPACITY = 128;

char directory[PATH_CAPACITY];
char command[PATH_CAPACITY];
char search_path[PATH_CAPACITY * 2];
char candidate[PATH_CAPACITY];

void say(const char* text) {
    uint16_t n = 0;
    while (text[n] != 0) ++n;
    dos_write(STDERR_HANDLE, text, n);
}

// Copies the next blank-delimited word of *cursor into `dest` (cut to its capacity).
void take_word(const char** cursor, char* dest, uint16_t capacity) {
    const char* at = *cursor;
    while (*at == ' ') ++at;
    uint16_t n = 0;
    for (; *at != 0 && *at != ' '; ++at)
        if (n < capacity - 1) dest[n++] = *at;
    dest[n] = 0;
    *cursor = at;
}

int change_directory(const char* path) {
    cpu_regs r{};
    r.ax = DOS_CHANGE_DIRECTORY;
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(path));
    machine_int<DOS_INT>(r);
    return carry_set(r) ? 0 : 1;
}

int has_char(const char* text, char c) {
    for (; *text != 0; ++text)
        if (*text == c) return 1;
    return 0;
}

// candidate = dir (with a backslash behind it unless empty) + command + extension; 1 when it fits.
int compose(const char* dir, uint16_t dir_length, const char* extension) {
    uint16_t n = 0;
    for (uint16_t i = 0; i < dir_length; ++i) candidate[n++] = dir[i];
    if (n > 0 && candidate[n - 1] != '\\' && candidate[n - 1] != ':') candidate[n++] = '\\';
    const char* parts[] = {command, extension};
    for (const char* part : parts)
        for (; *part != 0; ++part) {
            if (n >= PATH_CAPACITY - 1) return 0;
            candidate[n++] = *part;
        }
    candidate[n] = 0;
    return 1;
}

// Looks for the command in one directory (empty: the current one); 1 with `candidate` set.
int find_in(const char* dir, uint16_t dir_length) {
    if (has_char(command, '.')) return compose(dir, dir_length, "") && dos_find_first(candidate, 0);
    static const char* const extensions[] = {".COM", ".EXE"};
    for (const char* extension : extensions)
        if (compose(dir, dir_length, extension) && dos_find_first(candidate, 0)) return 1;
    return 0;
}

int find_command() {
    if (has_char(command, '\\') || has_char(command, ':')) return find_in("", 0);
    if (find_in("", 0)) return 1;
    if (!dos_get_env("PATH", search_path, sizeof search_path)) return 0;
    for (const char* dir = search_path; *dir != 0;) {
        uint16_t length = 0;
        while (dir[length] != 0 && dir[length] != ';') ++length;
        if (length > 0 && find_in(dir, length)) return 1;
        dir += length;
        if (*dir == ';') ++dir;
    }
    return 0;
}

}  // namespace

int main() {
    dos_set_own_block_name(SHELL_BLOCK_NAME);
    // Find-first writes its answer over the tail (the default DTA): take the tail first.
    static fixture_tail tail;
    read_tail(&tail);
    const char* cursor = tail.text;
    take_word(&cursor, directory, sizeof directory);
    take_word(&cursor, command, sizeof command);
    while (*cursor == ' ') ++cursor;
    if (directory[0] == 0 || command[0] == 0) {
        say("usage: PROMPT directory command [arguments]\r\n");
        dos_exit(EXIT_BAD_COMMAND);
    }
    if (!change_directory(directory)) {
        say("Invalid directory\r\n");
        dos_exit(EXIT_BAD_COMMAND);
    }
    if (!find_command() || !dos_exec(candidate, cursor)) {
        say("Bad command or file name\r\n");
        dos_exit(EXIT_BAD_COMMAND);
    }
    return dos_child_return_code();
}
