// LAUNCH: the shell's part in a run: it names its own block as the parent shell of a pcsim run is
// named (COMMAND, 4DOS, any 0 to 8 bytes, as a program that renames its block does) and starts the
// program with exactly the environment and command tail of that run. Tail: the path of a run file,
// which holds NUL-terminated texts:
//   program path, command tail (the text after the name, up to 126 bytes), return code file, the
//   parent's block name (up to 8 bytes; fewer are padded with zero bytes), the keys that come later
//   ("TICK,SCAN,CHARACTER;" in decimal, each placed in the BIOS keyboard buffer when that many timer
//   ticks have passed since the start, as pcsim's key script gives keys at a virtual time), then the
//   environment strings "NAME=value", then an empty string.
// The program's return code is written to the return code file as decimal digits and is also
// LAUNCH's own. Return code 255 when the run file is malformed or the program cannot start.
#include "frame/dos.h"
#include "frame/platform/dos_layout.h"
#include "frame/platform/machine.h"
#include "tests/dosbox/standins/dos/create_file.h"
#include "tests/fixtures/dos/tail.h"

struct timed_key {
    uint16_t due_tick;
    uint16_t key;   // CH scan code, CL character for INT 16h AH=05h
};
constexpr uint16_t TIMED_KEYS_MAX = 16;

// Shared with key_timer.S.
extern "C" {
void key_timer_entry();
uint16_t key_timer_ticks;
uint16_t key_timer_next;
uint16_t key_timer_count;
timed_key key_timer_entries[TIMED_KEYS_MAX];
seg_off key_timer_chain;
}

namespace {
constexpr uint8_t DOS_INT = 0x21;
constexpr uint16_t DOS_EXEC = 0x4B00;
constexpr uint16_t DOS_SET_VECTOR = 0x2500;
constexpr uint16_t DOS_GET_VECTOR = 0x3500;
constexpr uint8_t TIMER_TICK_INT = 0x1C;
constexpr uint8_t OPEN_READ = 0x00;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;
constexpr uint8_t FAILED = 255;
constexpr uint16_t RUN_FILE_SIZE = 4096;
constexpr uint16_t PARAGRAPH = 16;

char run_file[RUN_FILE_SIZE + 1];
// The environment handed to the child must start on a paragraph.
char environment[RUN_FILE_SIZE + PARAGRAPH];
exec_command_tail tail;
exec_parameter_block block;

uint16_t offset_of(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// The NUL-terminated text at `at` in the run file, or nullptr past its end.
const char* text_at(uint16_t& at, uint16_t length) {
    const uint16_t start = at;
    while (at < length && run_file[at] != 0) ++at;
    if (at >= length) return nullptr;
    ++at;
    return &run_file[start];
}

// "TICK,SCAN,CHARACTER;" entries into key_timer_entries; 0 when the text is malformed.
int read_timed_keys(const char* text) {
    while (*text) {
        uint16_t field[3] = {};
        for (uint16_t f = 0; f < 3; ++f) {
            if (*text < '0' || *text > '9') return 0;
            while (*text >= '0' && *text <= '9') field[f] = static_cast<uint16_t>(field[f] * 10 + (*text++ - '0'));
            if (*text++ != (f < 2 ? ',' : ';')) return 0;
        }
        if (key_timer_count == TIMED_KEYS_MAX) return 0;
        key_timer_entries[key_timer_count++] = {field[0], static_cast<uint16_t>((field[1] << 8) | field[2])};
    }
    return 1;
}

seg_off timer_vector() {
    cpu_regs r{};
    r.ax = DOS_GET_VECTOR | TIMER_TICK_INT;
    machine_int(DOS_INT, r);
    return {r.bx, r.es};
}

void set_timer_vector(seg_off handler) {
    cpu_regs r{};
    r.ax = DOS_SET_VECTOR | TIMER_TICK_INT;
    r.dx = handler.off;
    r.ds = handler.seg;
    machine_int(DOS_INT, r);
}

void write_code(const char* path, uint8_t code) {
    uint16_t handle = 0;
    if (!create_file(path, &handle)) return;
    char digits[3];
    uint16_t n = 0;
    if (code >= 100) digits[n++] = static_cast<char>('0' + code / 100);
    if (code >= 10) digits[n++] = static_cast<char>('0' + code / 10 % 10);
    digits[n++] = static_cast<char>('0' + code % 10);
    dos_write(handle, digits, n);
    dos_close(handle);
}
}  // namespace

int main() {
    static fixture_tail own_tail;
    read_tail(&own_tail);
    const char* path = own_tail.text;
    while (*path == ' ') ++path;
    uint16_t handle = 0;
    if (!dos_open(path, OPEN_READ, &handle)) return FAILED;
    const uint16_t length = dos_read(handle, run_file, RUN_FILE_SIZE);
    dos_close(handle);

    uint16_t at = 0;
    const char* program = text_at(at, length);
    const char* child_tail = text_at(at, length);
    const char* code_file = text_at(at, length);
    const char* parent_name = text_at(at, length);
    const char* timed_keys = text_at(at, length);
    if (program == nullptr || child_tail == nullptr || code_file == nullptr || parent_name == nullptr ||
        timed_keys == nullptr || !read_timed_keys(timed_keys))
        return FAILED;
    char block_name[MCB_NAME_LENGTH] = {};
    for (uint16_t i = 0; i < MCB_NAME_LENGTH && parent_name[i] != 0; ++i) block_name[i] = parent_name[i];
    dos_set_own_block_name(block_name);

    // The environment strings and the empty string that ends them, on a paragraph of their own.
    const uint16_t own = machine_own_segment();
    const uint16_t env_offset = static_cast<uint16_t>((offset_of(environment) + PARAGRAPH - 1) & ~(PARAGRAPH - 1));
    char* env = &environment[env_offset - offset_of(environment)];
    uint16_t n = 0;
    while (at < length && !(run_file[at] == 0 && (n == 0 || env[n - 1] == 0))) env[n++] = run_file[at++];
    env[n++] = 0;
    if (n == 1) env[n++] = 0;

    uint16_t t = 0;
    for (; child_tail[t] != 0 && t < PSP_COMMAND_TAIL_CAPACITY - 1; ++t) tail.text[t] = child_tail[t];
    tail.text[t] = CARRIAGE_RETURN;
    tail.length = static_cast<uint8_t>(t);
    block.environment_segment = static_cast<uint16_t>(own + env_offset / PARAGRAPH);
    block.command_tail = data_far_pointer(&tail);
    block.fcb1 = {static_cast<uint16_t>(offsetof(psp_layout, fcb1)), own};
    block.fcb2 = {static_cast<uint16_t>(offsetof(psp_layout, fcb2)), own};

    cpu_regs r{};
    r.ax = DOS_EXEC;
    r.dx = offset_of(program);
    r.bx = offset_of(&block);
    if (key_timer_count > 0) {
        key_timer_chain = timer_vector();
        set_timer_vector(data_far_pointer(reinterpret_cast<const void*>(&key_timer_entry)));
    }
    machine_int(DOS_INT, r);
    if (key_timer_count > 0) set_timer_vector(key_timer_chain);
    if (carry_set(r)) return FAILED;
    const uint8_t code = dos_child_return_code();
    write_code(code_file, code);
    return code;
}
