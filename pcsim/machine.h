// The machine: the CPU engine, 1 MiB of memory, hooks, run loop, and the DOS/BIOS state the handlers share.
// The engine itself stays in machine.cpp: nothing that includes this header sees its API.
#ifndef PCSIM_MACHINE_H
#define PCSIM_MACHINE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pcsim/bios/keyboard_state.h"
#include "pcsim/bios/speaker.h"
#include "pcsim/dos/dos_state.h"
#include "pcsim/machine_file.h"
#include "pcsim/pc.h"
#include "pcsim/screen/screen.h"
#include "pcsim/trace.h"

struct uc_struct;   // the engine, opaque outside machine.cpp

namespace pcsim {

constexpr uint64_t DEFAULT_BUDGET = 200'000'000;
constexpr int EXIT_PCSIM_FAILURE = 125;

// Named DOS error codes (AX with CF set).
constexpr uint16_t DOS_INVALID_FUNCTION = 0x01;
constexpr uint16_t DOS_FILE_NOT_FOUND = 0x02;
constexpr uint16_t DOS_PATH_NOT_FOUND = 0x03;
constexpr uint16_t DOS_TOO_MANY_OPEN = 0x04;
constexpr uint16_t DOS_ACCESS_DENIED = 0x05;
constexpr uint16_t DOS_INVALID_HANDLE = 0x06;
constexpr uint16_t DOS_MCB_DESTROYED = 0x07;
constexpr uint16_t DOS_INSUFFICIENT_MEMORY = 0x08;
constexpr uint16_t DOS_INVALID_BLOCK = 0x09;
constexpr uint16_t DOS_BAD_ENVIRONMENT = 0x0A;
constexpr uint16_t DOS_BAD_FORMAT = 0x0B;
constexpr uint16_t DOS_INVALID_ACCESS = 0x0C;
constexpr uint16_t DOS_INVALID_DRIVE = 0x0F;
constexpr uint16_t DOS_NO_MORE_FILES = 0x12;

// What a run is given: everything from the command line and the machine file.
struct run_config {
    dos_settings dos;
    std::vector<section_installer> installers;
    std::string program;                 // host path
    std::string tail;                    // command tail text (starts with a blank when ARGS exist)
    std::optional<std::string> stdout_file;
    std::optional<std::string> screen_log;
    std::optional<std::string> trace_file;
    std::optional<std::string> stats_file;
    std::optional<std::string> keys;     // the key script, unescaped by key_script
    bool live_view = false;              // our stdout is a terminal: show the screen there
    bool screen_text = false;            // --screen-text and no terminal: our stdout gets the screen as text
    bool keyboard = false;               // no script and stdin is a terminal
    uint64_t budget = DEFAULT_BUDGET;
};

// Figures for --stats.
struct program_stats {
    uint16_t peak_paragraphs = 0;
};

struct run_stats {
    uint64_t instructions = 0;
    std::map<uint16_t, uint64_t> dos_calls;      // by AH (and AX for 44h/33h/4Bh sub-functions: AH<<8|AL)
    uint64_t dos_calls_total = 0;
    std::map<uint16_t, std::pair<uint64_t, uint64_t>> dos_writes;  // handle -> calls, bytes
    std::map<std::string, program_stats> program_peaks;  // by block name
    // Bytes a DOS would take from disk: program files that a load reads (the root program's and
    // every EXEC's), and what AH=3Fh delivers from files (not from the console or devices).
    uint64_t disk_bytes_loaded = 0;
    uint64_t disk_bytes_read = 0;
};

struct machine_engine;

class machine : public pc {
public:
    explicit machine(run_config config);
    ~machine() override;
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;

    // Loads the program and runs it to its end: the DOS return code, or 125 after a failure.
    int run();
    const std::string& failure() const { return failure_; }

    // pc
    uint16_t reg(reg16 r) const override;
    void set_reg(reg16 r, uint16_t value) override;
    uint32_t reg(reg32 r) const override;
    void set_reg(reg32 r, uint32_t value) override;
    void read_memory(uint32_t address, void* dest, size_t length) const override;
    void write_memory(uint32_t address, const void* src, size_t length) override;
    using pc::read_memory;
    using pc::write_memory;
    bool write_program_buffer(seg_off at, const void* src, size_t length, std::string_view service) override;
    void set_interrupt_handler(uint8_t vector, interrupt_handler handler) override;
    interrupt_handler interrupt_handler_for(uint8_t vector) const override;
    void add_char_device(char_device device) override;
    char_device* find_char_device(std::string_view name) override;
    bool tracing() const override { return trace_.enabled(); }
    void trace(std::string_view line) override { trace_.line(line); }
    uint64_t clock_ms() const override { return clock_us_ / 1000; }
    void fail(std::string message) override;

    // Used by the handler files.
    void set_service(uint8_t vector, void (*service)(machine&)) {
        set_interrupt_handler(vector, [service](pc& p) { service(static_cast<machine&>(p)); });
    }
    void set_ok() { set_carry(false); }
    void set_dos_error(uint16_t code) { set_reg(reg16::ax, code); set_carry(true); }
    // Ends the run because a call is not served: names vector, function, CS:IP and AX.
    void unserved(uint8_t vector, const char* what);
    // The running program as a user names it: its block name ("PLUGLIST"), or "the program".
    std::string program_name() const;
    // Jumps to CS:IP after the current handler (EXEC, exit, an interrupt the program hooked).
    void redirect(uint16_t cs, uint16_t ip);
    // Copies a NUL-terminated string from guest memory, at most `limit` bytes.
    std::string read_string(uint32_t address, size_t limit = 128) const;
    uint8_t* ram() { return ram_.get(); }
    const uint8_t* ram() const { return ram_.get(); }
    template <typename T> T read_struct(uint32_t address) const { T v; read_memory(address, &v, sizeof v); return v; }
    template <typename T> void write_struct(uint32_t address, const T& v) { write_memory(address, &v, sizeof v); }
    void advance_clock_us(uint64_t us);
    uint64_t clock_us() const { return clock_us_; }
    // Marks code in [begin, end) as changed so no stale translation runs.
    void code_changed(uint32_t begin, uint32_t end);

    run_config config;
    dos_state dos;                       // shared by the dos_*.cpp files
    keyboard_state keyboard;             // the --keys script and the key waits
    run_stats stats;

    screen video;
    speaker beeper;
    trace_log trace_;
    FILE* host_stdout = stdout;
    FILE* host_stderr = stderr;

    // Memory guard: the owner PSP of every paragraph, rebuilt whenever the chain changes.
    void rebuild_owner_map();
    uint16_t owner_of(uint32_t address) const { return owner_map_[(address & (MEMORY_SIZE - 1)) >> 4]; }
    void update_peaks();

private:
    friend struct machine_engine;   // the engine's hooks, in machine.cpp
    void stop_cpu() const;
    void setup_memory();
    void setup_bios();
    void dispatch(uint8_t vector);
    bool write_allowed(uint32_t address, uint16_t writer) const;
    // `code`: the linear address of the code that writes (the guard's second chance: its owner's memory).
    bool program_may_write(uint32_t first, uint32_t last, uint32_t code) const;
    std::string where() const;
    // A fault of the program's own code (a CPU exception, an invalid opcode, an access beyond memory),
    // said as such, so that nobody takes it for a fault of the virtual PC.
    void fail_program_fault(const std::string& fault);
    bool write_stats() const;
    void finish_outputs();

    uc_struct* uc_ = nullptr;
    std::unique_ptr<uint8_t[]> ram_;
    std::array<interrupt_handler, 256> vectors_{};
    std::vector<uint16_t> owner_map_;
    std::map<uint64_t, uint16_t> block_sizes_;
    mutable std::string failure_;   // set by const register reads that fail inside a hook
    uint64_t clock_us_ = 0;
    bool restart_ = false;
    bool in_emulation_ = false;
};

// Installs the INT 21h service table (dos.cpp) and the BIOS vectors.
void install_dos(machine& m);
void install_bios_video(machine& m);
void install_bios_keyboard(machine& m);
void install_bios_time(machine& m);
void install_bios_ports(machine& m);

}  // namespace pcsim

#endif
