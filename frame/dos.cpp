// DOS services through INT 21h, and the process data reached through the PSP and the blocks.
#include "frame/dos.h"

#include <stddef.h>

#include "frame/dos_layout.h"
#include "frame/far.h"
#include "frame/machine.h"

namespace {

constexpr uint8_t DOS_INT = 0x21;

constexpr uint8_t DOS_CHECK_INPUT = 0x0B;        // AH=0Bh check standard input status
constexpr uint8_t DOS_INPUT_NO_ECHO = 0x07;      // AH=07h direct character input
constexpr uint8_t DOS_GET_VERSION = 0x30;
constexpr uint16_t DOS_TRUE_VERSION = 0x3306;
constexpr uint8_t DOS_OPEN = 0x3D;
constexpr uint8_t DOS_CLOSE = 0x3E;
constexpr uint8_t DOS_READ = 0x3F;
constexpr uint8_t DOS_WRITE = 0x40;
constexpr uint16_t DOS_DEVICE_INFO = 0x4400;
constexpr uint16_t DOS_IOCTL_QUERY = 0x4410;
constexpr uint16_t DOS_EXEC = 0x4B00;            // load and execute
constexpr uint8_t DOS_TERMINATE = 0x4C;
constexpr uint8_t DOS_CHILD_CODE = 0x4D;
constexpr uint8_t DOS_FIND_FIRST = 0x4E;

constexpr uint16_t DOS_ERROR_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_ERROR_PATH_NOT_FOUND = 3;

constexpr uint8_t CARRIAGE_RETURN = 0x0D;
// " " + argument + CR fill the tail after its length byte.
constexpr uint16_t EXEC_ARGUMENT_LIMIT = PSP_COMMAND_TAIL_CAPACITY - 2;
// A directory of PATH, a backslash, an 8.3 name and the NUL.
constexpr uint16_t PATH_CANDIDATE_SIZE = 128;
constexpr char PATH_SEPARATOR = ';';

uint16_t high(uint8_t value) { return static_cast<uint16_t>(value) << 8; }
// Tiny model: a near pointer is the offset in the one segment.
uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

cpu_regs& call_dos(cpu_regs& r) {
    machine_int(DOS_INT, r);
    return r;
}

// Most services take at most AX to DX, with DS and ES the own segment.
cpu_regs dos_service(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    cpu_regs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    return call_dos(r);
}

seg_off in_own_psp(size_t field_offset) {
    return {static_cast<uint16_t>(field_offset), machine_own_segment()};
}

seg_off mcb_field(uint16_t block_segment, size_t field_offset) {
    return {static_cast<uint16_t>(field_offset), static_cast<uint16_t>(block_segment - 1)};
}

// The environment block and the bytes it may hold: its block's size, at most 32 KiB.
struct environment_span {
    uint16_t segment;
    uint16_t limit;
};

int find_environment(environment_span* env) {
    env->segment = far_peek16(in_own_psp(offsetof(psp_layout, environment_segment)));
    if (env->segment == 0) return 0;
    uint32_t bytes = static_cast<uint32_t>(far_peek16(mcb_field(env->segment, offsetof(mcb_layout, size)))) * 16;
    env->limit = static_cast<uint16_t>(bytes < ENVIRONMENT_LIMIT ? bytes : ENVIRONMENT_LIMIT);
    return 1;
}

// A byte of the environment; past the block's end everything reads as 0, which ends every scan.
uint8_t env_byte(const environment_span& env, uint16_t at) {
    return at < env.limit ? far_peek8({at, env.segment}) : 0;
}

// The offset behind the NUL of the string that starts at `at`.
uint16_t skip_string(const environment_span& env, uint16_t at) {
    while (env_byte(env, at) != 0) ++at;
    return at + 1;
}

// The offset of the value of `name` ("NAME=value" with the exact name); 0 when unset.
uint16_t find_env_value(const environment_span& env, const char* name) {
    for (uint16_t at = 0; env_byte(env, at) != 0; at = skip_string(env, at)) {
        uint16_t i = 0;
        while (name[i] != 0 && env_byte(env, at + i) == static_cast<uint8_t>(name[i])) ++i;
        if (name[i] == 0 && env_byte(env, at + i) == '=') return at + i + 1;
    }
    return 0;
}

// EXEC with the tail " " + argument + CR. Gives 1 when the child ran, else 0 and the DOS error.
int exec_program(const char* path, const char* argument, uint16_t* error) {
    static exec_command_tail tail;
    static exec_parameter_block block;
    uint16_t length = 0;
    tail.text[length++] = ' ';
    for (uint16_t i = 0; argument[i] != 0 && i < EXEC_ARGUMENT_LIMIT; ++i) tail.text[length++] = argument[i];
    tail.text[length] = CARRIAGE_RETURN;
    tail.length = static_cast<uint8_t>(length);

    uint16_t own = machine_own_segment();
    block.environment_segment = 0;
    block.command_tail = data_far_pointer(&tail);
    block.fcb1 = {static_cast<uint16_t>(offsetof(psp_layout, fcb1)), own};
    block.fcb2 = {static_cast<uint16_t>(offsetof(psp_layout, fcb2)), own};

    cpu_regs r{};
    r.ax = DOS_EXEC;
    r.dx = offset_of(path);
    r.bx = offset_of(&block);
    call_dos(r);
    *error = r.ax;
    return carry_set(r) ? 0 : 1;
}

int missing_file(uint16_t error) { return error == DOS_ERROR_FILE_NOT_FOUND || error == DOS_ERROR_PATH_NOT_FOUND; }

}  // namespace

uint16_t dos_write(uint16_t handle, const void* data, uint16_t length) {
    cpu_regs r = dos_service(high(DOS_WRITE), handle, length, offset_of(data));
    return carry_set(r) ? 0 : r.ax;
}

uint16_t dos_read(uint16_t handle, void* data, uint16_t length) {
    cpu_regs r = dos_service(high(DOS_READ), handle, length, offset_of(data));
    return carry_set(r) ? 0 : r.ax;
}

int dos_open(const char* path, uint8_t access, uint16_t* handle) {
    cpu_regs r = dos_service(high(DOS_OPEN) | access, 0, 0, offset_of(path));
    if (carry_set(r)) return 0;
    *handle = r.ax;
    return 1;
}

int dos_close(uint16_t handle) { return carry_set(dos_service(high(DOS_CLOSE), handle)) ? 0 : 1; }

// DX goes in as 0, so a DOS that fails the call leaves 0.
uint16_t dos_device_info(uint16_t handle) { return dos_service(DOS_DEVICE_INFO, handle, 0, 0).dx; }

int dos_ioctl_query(uint16_t handle, uint8_t category, uint8_t function) {
    return carry_set(dos_service(DOS_IOCTL_QUERY, handle, high(category) | function)) ? 0 : 1;
}

uint8_t dos_major_version() { return static_cast<uint8_t>(dos_service(high(DOS_GET_VERSION)).ax); }

// BX goes in as 0: a DOS without the call leaves it so.
uint16_t dos_true_version() { return dos_service(DOS_TRUE_VERSION, 0).bx; }

int dos_key_available() { return static_cast<uint8_t>(dos_service(high(DOS_CHECK_INPUT)).ax) != 0 ? 1 : 0; }

uint8_t dos_read_key() { return static_cast<uint8_t>(dos_service(high(DOS_INPUT_NO_ECHO)).ax); }

int dos_find_first(const char* path, uint16_t attributes) {
    return carry_set(dos_service(high(DOS_FIND_FIRST), 0, attributes, offset_of(path))) ? 0 : 1;
}

int dos_exec(const char* path, const char* argument) {
    uint16_t error;
    return exec_program(path, argument, &error);
}

int dos_exec_along_path(const char* name, const char* argument) {
    uint16_t error;
    if (exec_program(name, argument, &error)) return 1;
    // Only a missing file sends the search on: a program that exists but cannot start (no memory,
    // bad format) must not make a namesake further along the PATH run in its place.
    if (!missing_file(error)) return 0;

    environment_span env;
    if (!find_environment(&env)) return 0;
    uint16_t at = find_env_value(env, "PATH");
    if (at == 0) return 0;

    uint16_t name_length = 0;
    while (name[name_length] != 0) ++name_length;
    static char candidate[PATH_CANDIDATE_SIZE];
    for (uint8_t c = PATH_SEPARATOR; c == PATH_SEPARATOR; ++at) {
        uint16_t length = 0;
        for (; (c = env_byte(env, at)) != 0 && c != PATH_SEPARATOR; ++at, ++length)
            if (length < PATH_CANDIDATE_SIZE) candidate[length] = static_cast<char>(c);
        if (length == 0 || length >= PATH_CANDIDATE_SIZE) continue;
        int needs_backslash = candidate[length - 1] != '\\' && candidate[length - 1] != ':';
        // A directory that leaves no room for the name is skipped, never cut.
        if (length + needs_backslash + name_length + 1 > PATH_CANDIDATE_SIZE) continue;
        if (needs_backslash) candidate[length++] = '\\';
        for (uint16_t i = 0; i <= name_length; ++i) candidate[length + i] = name[i];
        if (exec_program(candidate, argument, &error)) return 1;
        if (!missing_file(error)) return 0;
    }
    return 0;
}

uint8_t dos_child_return_code() { return static_cast<uint8_t>(dos_service(high(DOS_CHILD_CODE)).ax); }

void dos_exit(uint8_t code) {
    dos_service(high(DOS_TERMINATE) | code);
    __builtin_unreachable();
}

void dos_copy_command_tail(char* dest, uint16_t length) {
    uint16_t from_psp = length < PSP_COMMAND_TAIL_CAPACITY ? length : PSP_COMMAND_TAIL_CAPACITY;
    far_copy_in(dest, in_own_psp(offsetof(psp_layout, tail)), from_psp);
    for (uint16_t i = from_psp; i < length; ++i) dest[i] = 0;
}

void dos_parent_block_name(char dest[8]) {
    uint16_t parent = far_peek16(in_own_psp(offsetof(psp_layout, parent_segment)));
    far_copy_in(dest, mcb_field(parent, offsetof(mcb_layout, name)), MCB_NAME_LENGTH);
}

void dos_set_own_block_name(const char name[8]) {
    far_copy_out(mcb_field(machine_own_segment(), offsetof(mcb_layout, name)), name, MCB_NAME_LENGTH);
}

int dos_get_env(const char* name, char* dest, uint16_t capacity) {
    environment_span env;
    if (!find_environment(&env)) return 0;
    uint16_t at = find_env_value(env, name);
    if (at == 0) return 0;
    if (capacity == 0) return 1;
    uint16_t length = 0;
    for (uint8_t c; length + 1 < capacity && (c = env_byte(env, at + length)) != 0; ++length) dest[length] = static_cast<char>(c);
    dest[length] = 0;
    return 1;
}

int dos_program_path_bytes(char* dest, uint16_t length) {
    environment_span env;
    if (!find_environment(&env)) return 0;
    // DOS ends the strings with the first two zero bytes in a row (an empty environment is just
    // those two); the count of strings that follow comes next (DOS 3 and later: 1).
    uint16_t at = 0;
    while (env_byte(env, at) != 0 || env_byte(env, at + 1) != 0) ++at;
    at += 2;
    if (at + 2 >= env.limit || far_peek16({at, env.segment}) == 0) return 0;
    at += 2;
    for (uint16_t i = 0; i < length; ++i) dest[i] = static_cast<char>(env_byte(env, at + i));
    return 1;
}
