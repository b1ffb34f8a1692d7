// DOS services through INT 21h, and the process data reached through the PSP and the blocks.
#include "frame/dos.h"

#include <stddef.h>

#include "frame/platform/dos_layout.h"
#include "frame/far.h"
#include "frame/platform/machine.h"

namespace {

constexpr uint8_t DOS_INT = 0x21;

// Each service by its AX, AL 0: the function in AH, the subfunction (if any) in AL. A caller that
// hands a value in AL adds it.
constexpr uint16_t DOS_CHECK_INPUT = 0x0B00;     // AH=0Bh check standard input status
constexpr uint16_t DOS_INPUT_NO_ECHO = 0x0700;   // AH=07h direct character input
constexpr uint16_t DOS_GET_VERSION = 0x3000;
constexpr uint16_t DOS_TRUE_VERSION = 0x3306;    // AX=3306h get true version
constexpr uint16_t DOS_OPEN = 0x3D00;            // AL: access mode
constexpr uint16_t DOS_CLOSE = 0x3E00;
constexpr uint16_t DOS_READ = 0x3F00;
constexpr uint16_t DOS_WRITE = 0x4000;
constexpr uint16_t DOS_LSEEK = 0x4200;           // AL: origin
constexpr uint16_t DOS_DEVICE_INFO = 0x4400;     // AX=4400h get device information
constexpr uint16_t DOS_IOCTL_QUERY = 0x4410;     // AX=4410h query generic IOCTL capability
constexpr uint16_t DOS_EXEC = 0x4B00;            // AX=4B00h load and execute
constexpr uint16_t DOS_TERMINATE = 0x4C00;       // AL: return code
constexpr uint16_t DOS_CHILD_CODE = 0x4D00;
constexpr uint16_t DOS_FIND_FIRST = 0x4E00;
constexpr uint16_t DOS_SET_VECTOR = 0x2500;      // AL: the vector
constexpr uint16_t DOS_GET_VECTOR = 0x3500;      // AL: the vector
constexpr uint16_t DOS_FREE_BLOCK = 0x4900;
constexpr uint16_t DOS_KEEP_RESIDENT = 0x3100;   // AL: return code

constexpr uint16_t DOS_ERROR_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_ERROR_PATH_NOT_FOUND = 3;

constexpr uint8_t CARRIAGE_RETURN = 0x0D;
// " " + argument + CR fill the tail after its length byte.
constexpr uint16_t EXEC_ARGUMENT_LIMIT = PSP_COMMAND_TAIL_CAPACITY - 2;
// A directory of PATH, a backslash, an 8.3 name and the NUL.
constexpr uint16_t PATH_CANDIDATE_SIZE = 128;
constexpr char PATH_SEPARATOR = ';';

// Tiny model: a near pointer is the offset in the one segment.
uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

cpu_regs& call_dos(cpu_regs& r) {
    machine_int<DOS_INT>(r);
    return r;
}

// The registers of the latest service but EXEC and the IOCTL query; each service reads its answer
// here right after its own call. Static for size: cmake/dos.cmake, "stack locals".
cpu_regs dos_answer;

// INT 21h with AX to DX, DS and ES the own segment, or with `es` and `ds` where a service names
// them; the answer is left in dos_answer. AX goes as one word for size: past the third, every
// argument travels on the stack at each of the many calls.
void dos_service(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0, uint16_t es = 0) {
    dos_answer = cpu_regs{};
    dos_answer.ax = ax;
    dos_answer.bx = bx;
    dos_answer.cx = cx;
    dos_answer.dx = dx;
    dos_answer.ds = ds;
    dos_answer.es = es;
    call_dos(dos_answer);
}

seg_off in_own_psp(size_t field_offset) {
    return {static_cast<uint16_t>(field_offset), machine_own_segment()};
}

seg_off mcb_field(uint16_t block_segment, size_t field_offset) {
    return {static_cast<uint16_t>(field_offset), static_cast<uint16_t>(block_segment - 1)};
}

// The environment block and the bytes it holds: its block's size (strings of up to 32 KiB and
// the program path behind them), within one segment.
struct environment_span {
    uint16_t segment;
    uint16_t limit;
};

int16_t find_environment(environment_span* env) {
    env->segment = far_peek16(in_own_psp(offsetof(psp_layout, environment_segment)));
    if (env->segment == 0) return 0;
    // The block's paragraphs, counted in 16 bits: from ENVIRONMENT_LIMIT / 16 on, the limit is reached.
    uint16_t paragraphs = far_peek16(mcb_field(env->segment, offsetof(mcb_layout, size)));
    env->limit = paragraphs < ENVIRONMENT_LIMIT / 16 ? static_cast<uint16_t>(paragraphs * 16) : ENVIRONMENT_LIMIT;
    return 1;
}

// A byte of the environment; past the block's end everything reads as 0, which ends every scan.
uint8_t env_byte(const environment_span& env, uint32_t at) {
    return at < env.limit ? far_peek8({static_cast<uint16_t>(at), env.segment}) : 0;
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
int16_t exec_program(const char* path, const char* argument, uint16_t* error) {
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

int16_t missing_file(uint16_t error) { return error == DOS_ERROR_FILE_NOT_FOUND || error == DOS_ERROR_PATH_NOT_FOUND; }

}  // namespace

uint16_t dos_write(uint16_t handle, const void* data, uint16_t length) {
    dos_service(DOS_WRITE, handle, length, offset_of(data));
    return carry_set(dos_answer) ? 0 : dos_answer.ax;
}

uint16_t dos_read(uint16_t handle, void* data, uint16_t length) {
    dos_service(DOS_READ, handle, length, offset_of(data));
    return carry_set(dos_answer) ? 0 : dos_answer.ax;
}

int16_t dos_open(const char* path, uint8_t access, uint16_t* handle) {
    dos_service(DOS_OPEN | access, 0, 0, offset_of(path));
    if (carry_set(dos_answer)) return 0;
    *handle = dos_answer.ax;
    return 1;
}

int16_t dos_lseek(uint16_t handle, uint32_t offset, uint8_t origin, uint32_t* position) {
    // CX:DX the offset in, DX:AX the new position out.
    dos_service(DOS_LSEEK | origin, handle, static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset));
    if (carry_set(dos_answer)) return 0;
    *position = static_cast<uint32_t>(dos_answer.dx) << 16 | dos_answer.ax;
    return 1;
}

int16_t dos_close(uint16_t handle) {
    dos_service(DOS_CLOSE, handle);
    return carry_set(dos_answer) ? 0 : 1;
}

// DX goes in as 0, so a DOS that fails the call leaves 0.
uint16_t dos_device_info(uint16_t handle) {
    dos_service(DOS_DEVICE_INFO, handle, 0, 0);
    return dos_answer.dx;
}

int16_t dos_ioctl_query(uint16_t handle, uint8_t category, uint8_t function) {
    cpu_regs r{};
    r.ax = DOS_IOCTL_QUERY;
    r.bx = handle;
    r.ch = category;
    r.cl = function;
    return carry_set(call_dos(r)) ? 0 : 1;
}

uint8_t dos_major_version() {
    dos_service(DOS_GET_VERSION);
    return dos_answer.al;
}

// BX goes in as 0: a DOS without the call leaves it so.
uint16_t dos_true_version() {
    dos_service(DOS_TRUE_VERSION, 0);
    return dos_answer.bx;
}

int16_t dos_key_available() {
    dos_service(DOS_CHECK_INPUT);
    return dos_answer.al != 0 ? 1 : 0;
}

uint8_t dos_read_key() {
    dos_service(DOS_INPUT_NO_ECHO);
    return dos_answer.al;
}

int16_t dos_find_first(const char* path, uint16_t attributes) {
    dos_service(DOS_FIND_FIRST, 0, attributes, offset_of(path));
    return carry_set(dos_answer) ? 0 : 1;
}

int16_t dos_exec(const char* path, const char* argument) {
    uint16_t error;
    return exec_program(path, argument, &error);
}

int16_t dos_exec_along_path(const char* name, const char* argument) {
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
        int16_t needs_backslash = candidate[length - 1] != '\\' && candidate[length - 1] != ':';
        // A directory that leaves no room for the name is skipped, never cut.
        if (length + needs_backslash + name_length + 1 > PATH_CANDIDATE_SIZE) continue;
        if (needs_backslash) candidate[length++] = '\\';
        for (uint16_t i = 0; i <= name_length; ++i) candidate[length + i] = name[i];
        if (exec_program(candidate, argument, &error)) return 1;
        if (!missing_file(error)) return 0;
    }
    return 0;
}

uint8_t dos_child_return_code() {
    dos_service(DOS_CHILD_CODE);
    return dos_answer.al;
}

void dos_exit(uint8_t code) {
    dos_service(DOS_TERMINATE | code);
    __builtin_unreachable();
}

seg_off dos_get_vector(uint8_t vector) {
    dos_service(DOS_GET_VECTOR | vector);
    return {dos_answer.bx, dos_answer.es};
}

void dos_set_vector(uint8_t vector, seg_off handler) {
    dos_service(DOS_SET_VECTOR | vector, 0, 0, handler.off, handler.seg);
}

int16_t dos_free_block(uint16_t segment) {
    dos_service(DOS_FREE_BLOCK, 0, 0, 0, 0, segment);
    return carry_set(dos_answer) ? 0 : 1;
}

void dos_keep_resident(uint16_t paragraphs, uint8_t code) {
    dos_service(DOS_KEEP_RESIDENT | code, 0, 0, paragraphs);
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

int16_t dos_get_env(const char* name, char* dest, uint16_t capacity) {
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

int16_t dos_env_text(const char* name, far_text* value) {
    environment_span env;
    if (!find_environment(&env)) return 0;
    uint16_t at = find_env_value(env, name);
    if (at == 0) return 0;
    // The value is read where it stands, so its NUL must stand inside the block; a block
    // without one is broken and gives no value.
    uint16_t end = at;
    while (env_byte(env, end) != 0) ++end;
    if (end >= env.limit) return 0;
    *value = {{at, env.segment}};
    return 1;
}

int16_t dos_program_path_bytes(char* dest, uint16_t length) {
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
