// The machine: engine set-up, memory map, hooks (interrupts, ports, guard, budget) and the run loop.
#include "pcsim/machine.h"

#include <cstring>

#include <unicorn/unicorn.h>

#include "pcsim/bios/bios_layout.h"
#include "pcsim/devices/short_text.h"
#include "pcsim/dos/dos.h"
#include "pcsim/screen/screen_text.h"

namespace pcsim {

namespace {
// Together with ROM_STUBS this puts the stub table at linear FE000h: 256 stubs of 4 bytes, up to
// FE3FFh.
constexpr uint16_t ROM_SEGMENT = 0xF000;
constexpr uint16_t ROM_STUBS = 0xE000;        // 4 bytes per vector: INT n; IRET; NOP
constexpr uint8_t OPCODE_INT = 0xCD;
constexpr uint8_t OPCODE_IRET = 0xCF;
constexpr uint8_t OPCODE_NOP = 0x90;
constexpr uint32_t VIDEO_BEGIN = 0xA0000;
constexpr uint32_t VIDEO_END = 0xC0000;
constexpr uint16_t OWNER_NOBODY = 0xFFFF;    // MCB headers, DOS and BIOS areas
// Both bits are cleared when an interrupt enters a program's own handler; the copy saved on the
// stack keeps them for IRET to restore.
constexpr uint16_t FLAG_INTERRUPT = 0x0200;
constexpr uint16_t FLAG_TRAP = 0x0100;
// Carry, parity, adjust, zero, sign, overflow: the flags in which a service answers.
constexpr uint16_t FLAGS_ARITHMETIC = 0x08D5;
constexpr uint16_t IRET_FRAME_FLAGS = 4;     // IP, CS, FLAGS
constexpr uint64_t RUN_UNTIL = 0x1FFFFF;     // never reached: runs end through uc_emu_stop

// Indexed by the numeric value of reg16, so the order here must match the order of its
// enumerators. UC_REG32_OF depends on reg32 in the same way.
constexpr int UC_REG_OF[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                             UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_DS, UC_X86_REG_ES,
                             UC_X86_REG_SS, UC_X86_REG_CS, UC_X86_REG_IP, UC_X86_REG_FLAGS};
constexpr int UC_REG32_OF[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                               UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP};

const char* exception_name(uint32_t vector) {
    switch (vector) {
    case 0: return "divide error";
    case 1: return "single step";
    case 3: return "breakpoint";
    case 4: return "overflow";
    case 5: return "bound range exceeded";
    case 6: return "invalid opcode";
    case 7: return "no coprocessor";
    case 8: return "double fault";
    case 13: return "general protection fault";
    default: return "CPU exception";
    }
}

// The mask keeps the low 16 bits, so callers may pass a wider value: 12345h prints as "2345".
// Without it the text could outgrow the buffer and be cut.
std::string hex4(uint32_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}
std::string hex2(uint32_t v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}
}  // namespace

// The engine's side of the machine: every call into the engine's API and its hooks, kept in this file.
struct machine_engine {
    static void check(const machine& m, uc_err err, const char* what);
    static void hook_interrupt(uc_engine* uc, uint32_t vector, void* user);
    static void hook_block(uc_engine* uc, uint64_t address, uint32_t size, void* user);
    static void hook_write(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* user);
    static bool hook_unmapped(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value, void* user);
    static bool hook_invalid(uc_engine* uc, void* user);
    static uint32_t hook_in(uc_engine* uc, uint32_t port, int size, void* user);
    static void hook_out(uc_engine* uc, uint32_t port, int size, uint32_t value, void* user);
};

namespace {
// Lets the members of machine write plain check(...), while the work stays in machine_engine,
// which as a friend may touch failure_ and in_emulation_.
void check(const machine& m, uc_err err, const char* what) { machine_engine::check(m, err, what); }
}  // namespace

std::string pc::register_summary() const {
    return "AX=" + hex4(reg(reg16::ax)) + " BX=" + hex4(reg(reg16::bx)) + " CX=" + hex4(reg(reg16::cx)) +
           " DX=" + hex4(reg(reg16::dx)) + " SI=" + hex4(reg(reg16::si)) + " DI=" + hex4(reg(reg16::di)) +
           " DS=" + hex4(reg(reg16::ds)) + " ES=" + hex4(reg(reg16::es)) + " CF=" + (carry() ? "1" : "0");
}

// The RAM starts zeroed and belongs to ram_. The owner map has one entry per 16-byte paragraph and
// starts with nobody as owner of them all.
machine::machine(run_config cfg) : config(std::move(cfg)), ram_(new uint8_t[MEMORY_SIZE]()),
                                   owner_map_(MEMORY_SIZE / 16, OWNER_NOBODY) {
    check(*this, uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
    // The engine works directly on ram_ rather than on a copy, so read_memory and write_memory see
    // what the guest sees without a call into the engine. The buffer must therefore outlive the
    // engine.
    check(*this, uc_mem_map_ptr(uc_, 0, MEMORY_SIZE, UC_PROT_ALL, ram_.get()), "uc_mem_map_ptr");
    uc_hook h;
    using e = machine_engine;
    // A begin of 1 above an end of 0 is the engine's way of saying "the whole address space". The
    // write hook below gives a real range instead, so writes beyond RAM are left to the unmapped
    // hook.
    check(*this, uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&e::hook_interrupt), this, 1, 0), "hook intr");
    check(*this, uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&e::hook_block), this, 1, 0), "hook block");
    check(*this, uc_hook_add(uc_, &h, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&e::hook_write), this, 0, MEMORY_SIZE - 1),
          "hook write");
    check(*this, uc_hook_add(uc_, &h, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&e::hook_unmapped), this, 1, 0),
          "hook unmapped");
    check(*this, uc_hook_add(uc_, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&e::hook_invalid), this, 1, 0),
          "hook invalid");
    check(*this, uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&e::hook_in), this, 1, 0, UC_X86_INS_IN),
          "hook in");
    check(*this, uc_hook_add(uc_, &h, UC_HOOK_INSN, reinterpret_cast<void*>(&e::hook_out), this, 1, 0, UC_X86_INS_OUT),
          "hook out");
    // The stubs and vectors go straight into guest RAM. The services installed next live on the
    // host side, in vectors_, and are reached through dispatch().
    setup_bios();
    install_bios_video(*this);
    install_bios_keyboard(*this);
    install_bios_time(*this);
    install_bios_ports(*this);
    install_dos(*this);
    for (const char* name : {"PRN", "LPT1", "LPT2", "LPT3"}) {
        char_device d;
        d.name = name;
        d.device_info = 0x80A0;   // character device, binary, no console bits
        add_char_device(std::move(d));
    }
}

machine::~machine() {
    // The engine is closed in the destructor's body, before the members are destroyed, because it
    // still points into ram_ until then.
    if (uc_ && uc_close(uc_) != UC_ERR_OK) std::fputs("pcsim: unicorn: uc_close failed\n", stderr);
    for (auto& f : dos.files)
        if (f && f->stream) std::fclose(f->stream);
}

// Outside emulation an engine error is thrown. Inside a hook it is recorded as the failure and the
// CPU is asked to stop, but the caller goes on: reg(), for example, then returns the 0 it started
// with.
void machine_engine::check(const machine& m, uc_err err, const char* what) {
    if (err == UC_ERR_OK) return;
    std::string message = std::string("unicorn: ") + what + ": " + uc_strerror(err);
    // Inside a hook the engine is C code below us: no exception may cross it.
    if (!m.in_emulation_) throw std::runtime_error(message);
    if (m.failure_.empty()) m.failure_ = message;
    m.stop_cpu();
}

// Const because check() needs it from const register reads; failure_ is mutable for the same
// reason. An earlier failure is kept, since it is nearer to the cause.
void machine::stop_cpu() const {
    uc_err err = uc_emu_stop(uc_);
    if (err != UC_ERR_OK && failure_.empty()) failure_ = std::string("unicorn: uc_emu_stop: ") + uc_strerror(err);
}

void machine::setup_bios() {
    // Every vector points at its own ROM stub, so a program that chains to an old vector reaches the service.
    for (uint32_t v = 0; v < 256; ++v) {
        // For vector 21h the offset is E000h + 84h = E084h: the stub at F000:E084 holds CD 21 CF
        // 90, and the vector at 0000:0084 holds offset E084h, then segment F000h.
        uint16_t off = static_cast<uint16_t>(ROM_STUBS + v * 4);
        uint8_t stub[4] = {OPCODE_INT, static_cast<uint8_t>(v), OPCODE_IRET, OPCODE_NOP};
        write_memory(linear(ROM_SEGMENT, off), stub, sizeof stub);
        seg_off vec{off, ROM_SEGMENT};
        write_memory(v * 4, &vec, sizeof vec);
    }
    bios_data_area b{};
    b.equipment = 0x0021;           // video 80x25 colour, no floppy
    b.memory_kb = 640;
    // Equal head and tail mean an empty key buffer; 1Eh is the offset of its first slot in the
    // BIOS data area.
    b.key_head = b.key_tail = 0x1E;
    write_struct(linear(BDA_SEGMENT, 0), b);
}

uint16_t machine::reg(reg16 r) const {
    uint16_t v = 0;
    check(*this, uc_reg_read(uc_, UC_REG_OF[static_cast<int>(r)], &v), "reg read");
    return v;
}

void machine::set_reg(reg16 r, uint16_t value) {
    if (r == reg16::cs || r == reg16::ip) {
        // Writing CS:IP inside a hook takes effect at the restart.
        restart_ = true;
    }
    check(*this, uc_reg_write(uc_, UC_REG_OF[static_cast<int>(r)], &value), "reg write");
}

uint32_t machine::reg(reg32 r) const {
    uint32_t v = 0;
    check(*this, uc_reg_read(uc_, UC_REG32_OF[static_cast<int>(r)], &v), "reg read");
    return v;
}

// Needs no restart_ as the 16-bit version does, because the 32-bit table has no instruction
// pointer.
void machine::set_reg(reg32 r, uint32_t value) {
    check(*this, uc_reg_write(uc_, UC_REG32_OF[static_cast<int>(r)], &value), "reg write");
}

void machine::read_memory(uint32_t address, void* dest, size_t length) const {
    auto* out = static_cast<uint8_t*>(dest);
    // Addresses wrap at the end of memory, as on a PC with 20 address lines: 4 bytes read at
    // FFFFEh come from FFFFEh, FFFFFh, 0 and 1. The mask works because the size is a power of two.
    for (size_t i = 0; i < length; ++i) out[i] = ram_[(address + i) & (MEMORY_SIZE - 1)];
}

// Writes RAM behind the engine's back: the write hook does not run, so the guard does not judge
// it, and the engine does not learn that code may have changed. Use write_program_buffer() for a
// guarded write and code_changed() after replacing code.
void machine::write_memory(uint32_t address, const void* src, size_t length) {
    const auto* in = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < length; ++i) ram_[(address + i) & (MEMORY_SIZE - 1)] = in[i];
}

void machine::code_changed(uint32_t begin, uint32_t end) {
    check(*this, uc_ctl_remove_cache(uc_, begin, end), "remove cache");
    // The remembered instruction counts go with the translations: new code at the same address may
    // form a block of another length, and hook_block would go on counting the old one.
    for (auto it = block_sizes_.lower_bound(begin); it != block_sizes_.end() && it->first < end;)
        it = block_sizes_.erase(it);
}

// Ends at the NUL or after `limit` bytes, whichever comes first, so a string without a terminator
// yields its first `limit` bytes.
std::string machine::read_string(uint32_t address, size_t limit) const {
    std::string s;
    for (size_t i = 0; i < limit; ++i) {
        char c = static_cast<char>(ram_[(address + i) & (MEMORY_SIZE - 1)]);
        if (c == 0) break;
        s += c;
    }
    return s;
}

void machine::set_interrupt_handler(uint8_t vector, interrupt_handler handler) { vectors_[vector] = std::move(handler); }
interrupt_handler machine::interrupt_handler_for(uint8_t vector) const { return vectors_[vector]; }

void machine::add_char_device(char_device device) {
    // A device of the same name is replaced in place, so a pointer from find_char_device() stays
    // valid and shows the new device. Holding devices by unique_ptr keeps such pointers good when
    // the list grows, too.
    if (char_device* old = find_char_device(device.name)) {
        *old = std::move(device);
        return;
    }
    dos.devices.push_back(std::make_unique<char_device>(std::move(device)));
}

char_device* machine::find_char_device(std::string_view name) {
    for (auto& d : dos.devices)
        if (d->name == name) return d.get();
    return nullptr;
}

std::string machine::where() const {
    return hex4(reg(reg16::cs)) + ":" + hex4(reg(reg16::ip)) + ", AX=" + hex4(reg(reg16::ax));
}

// The first message wins, as later ones tend to be consequences of it. Outside emulation there is
// no CPU to stop; run() sees the non-empty failure_ and does not start it again.
void machine::fail(std::string message) {
    if (failure_.empty()) failure_ = std::move(message);
    if (in_emulation_) stop_cpu();
}

std::string machine::program_name() const {
    if (dos.processes.empty() || dos.processes.back().name.empty()) return "the program";
    return dos.processes.back().name;
}

void machine::fail_program_fault(const std::string& fault) {
    fail(program_name() + " crashed: " + fault + " (the DOS program faulted, not pcsim)");
}

void machine::unserved(uint8_t vector, const char* what) {
    fail("INT " + hex2(vector) + "h " + what + " is not served (at " + where() + ")");
}

// Both writes set restart_. hook_interrupt then stops the CPU, and the loop in run() starts it
// again at the new CS:IP.
void machine::redirect(uint16_t cs, uint16_t ip) {
    set_reg(reg16::cs, cs);
    set_reg(reg16::ip, ip);
}

void machine::advance_clock_us(uint64_t us) {
    clock_us_ += us;
    // 1193182 / 65536 ticks per second.
    uint32_t ticks = static_cast<uint32_t>(clock_us_ * 1193182ull / 65536ull / 1000000ull);
    write_memory(linear(BDA_SEGMENT, offsetof(bios_data_area, ticks)), &ticks, sizeof ticks);
}

void machine::rebuild_owner_map() {
    // Start from nobody, so that paragraphs of blocks that are gone lose their owner. If the chain
    // cannot be read, the map stays that way and the guard refuses ordinary memory.
    std::fill(owner_map_.begin(), owner_map_.end(), OWNER_NOBODY);
    auto blocks = dos_blocks(*this);
    if (!blocks) return;
    // The header paragraph is left out: a block with its MCB at 1000h and size 10h owns 1001h to
    // 1010h. A free block has owner 0, which write_allowed() does not accept as a writer.
    for (const block& b : *blocks)
        for (uint32_t p = b.mcb + 1u; p < b.mcb + 1u + b.size && p < owner_map_.size(); ++p) owner_map_[p] = b.owner;
}

void machine::update_peaks() {
    for (const process& p : dos.processes) {
        uint16_t owned = dos_owned_paragraphs(*this, p.psp);
        // Keyed by name, so several runs of one program share an entry that holds the largest of
        // them.
        program_stats& s = stats.program_peaks[p.name];
        if (owned > s.peak_paragraphs) s.peak_paragraphs = owned;
    }
}

// Tells whether the program with PSP `writer` may write this byte: video memory, its own blocks,
// or the name field of its own MCB. The address must lie within memory, since it indexes the owner
// map unchecked.
bool machine::write_allowed(uint32_t address, uint16_t writer) const {
    if (address >= VIDEO_BEGIN && address < VIDEO_END) return true;
    if (owner_map_[address >> 4] == writer && writer != 0) return true;
    // The MCB sits one paragraph below the PSP: for PSP 1234h it is at 1233h. A program may rename
    // itself there, while the rest of the header stays guarded.
    uint32_t name_field = linear(static_cast<uint16_t>(writer - 1), offsetof(mcb, name));
    return address >= name_field && address < name_field + MCB_NAME_LENGTH;
}

// Judges the two ends, which suits the few bytes of one instruction. Both ends must be open to the
// same program; one end each for two programs is refused.
bool machine::program_may_write(uint32_t first, uint32_t last, uint32_t code) const {
    if (write_allowed(first, dos.current_psp) && write_allowed(last, dos.current_psp)) return true;
    // Code of another program writes to that program's memory: a parent's code called back by its
    // child, or a resident program's handler called by whoever runs. Judge by the code's owner.
    uint16_t code_owner = owner_of(code);
    return code_owner != OWNER_NOBODY && code_owner != 0 && code_owner != dos.current_psp &&
           write_allowed(first, code_owner) && write_allowed(last, code_owner);
}

// Judges the whole range before the first byte is stored, so a refused buffer is left untouched. A
// length of 0 stores nothing and succeeds.
bool machine::write_program_buffer(seg_off at, const void* src, size_t length, std::string_view service) {
    uint32_t begin = linear(at);
    // Byte by byte, because a long buffer can start and end in the program's memory and still
    // cross somebody else's block in between.
    for (size_t i = 0; i < length; ++i) {
        uint32_t address = static_cast<uint32_t>(begin + i) & (MEMORY_SIZE - 1);
        if (program_may_write(address, address, linear(reg(reg16::cs), reg(reg16::ip)))) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "guard: %.*s writes %zu byte(s) at %05X (%04X:%04X), and the byte at %05X is outside the "
                      "program's memory (called at %04X:%04X, AX=%04X)",
                      static_cast<int>(service.size()), service.data(), length, begin, at.seg, at.off, address,
                      reg(reg16::cs), static_cast<uint16_t>(reg(reg16::ip) - 2), reg(reg16::ax));
        fail(text);
        return false;
    }
    write_memory(begin, src, length);
    return true;
}

void machine_engine::hook_write(uc_engine* uc, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
    auto* m = static_cast<machine*>(user);
    uint32_t first = static_cast<uint32_t>(address);
    // The last byte wraps as memory does; a size of 0 or less is treated as one byte, so that the
    // range does not run backwards.
    uint32_t last = static_cast<uint32_t>(address + (size > 0 ? size - 1 : 0)) & (MEMORY_SIZE - 1);
    // Inside a memory hook the engine leaves the writing instruction's linear address in EIP (CS's
    // base added), not its offset.
    uint32_t code = 0;
    check(*m, uc_reg_read(uc, UC_X86_REG_EIP, &code), "reg read");
    code &= MEMORY_SIZE - 1;
    if (m->program_may_write(first, last, code)) return;
    // CS is needed to turn the linear address back into an offset: with CS 1234h and code at
    // 12350h the message names 1234:0010.
    const uint16_t cs = m->reg(reg16::cs);
    char text[192];
    std::snprintf(text, sizeof text, "guard: write of %d byte(s) at %05X (%04X:%04X) outside the program's memory by the "
                  "instruction at %04X:%04X, AX=%04X", size, first, first >> 4, first & 15, cs,
                  static_cast<uint16_t>(code - cs * 16u), m->reg(reg16::ax));
    m->fail(text);
}

bool machine_engine::hook_unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* user) {
    auto* m = static_cast<machine*>(user);
    const char* kind = type == UC_MEM_WRITE_UNMAPPED ? "write" : type == UC_MEM_FETCH_UNMAPPED ? "fetch" : "read";
    char text[160];
    std::snprintf(text, sizeof text, "unmapped %s of %d byte(s) at %08llX by the instruction at %s", kind, size,
                  static_cast<unsigned long long>(address), m->where().c_str());
    m->fail_program_fault(text);
    // False tells the engine that the access was not handled, so emulation ends with an error.
    // run() looks at failure_ first, and the text above is what the user sees.
    return false;
}

bool machine_engine::hook_invalid(uc_engine*, void* user) {
    auto* m = static_cast<machine*>(user);
    m->fail_program_fault("invalid opcode at " + m->where());
    return false;
}

// Counts instructions by block, which is far cheaper than a hook on every instruction. A block is
// counted in full on entry, even if it is left early.
void machine_engine::hook_block(uc_engine* uc, uint64_t address, uint32_t, void* user) {
    auto* m = static_cast<machine*>(user);
    auto it = m->block_sizes_.find(address);
    uint16_t count;
    if (it != m->block_sizes_.end()) {
        count = it->second;
    } else {
        uc_tb tb{};
        // Asks the engine for the translated block and its instruction count. If that fails, the
        // block counts as 1, so the budget still runs down in a loop.
        if (uc_ctl_request_cache(uc, address, &tb) != UC_ERR_OK) tb.icount = 1;
        count = tb.icount;
        m->block_sizes_.emplace(address, count);
    }
    m->stats.instructions += count;
    // Reaching the budget exactly is allowed. With a budget of 100 and 98 counted, entering a
    // block of 5 makes 103 and ends the run.
    if (m->stats.instructions > m->config.budget) {
        // IP is not up to date inside a block hook: the block's own address tells where the program was.
        uint16_t cs = m->reg(reg16::cs);
        m->fail("instruction budget of " + std::to_string(m->config.budget) + " passed (at " + hex4(cs) + ":" +
                hex4(static_cast<uint32_t>(address - cs * 16u)) + ")");
    }
}

uint32_t machine_engine::hook_in(uc_engine*, uint32_t port, int, void* user) {
    auto* m = static_cast<machine*>(user);
    if (port == SYSTEM_CONTROL_PORT) return m->beeper.read_control();
    m->fail("IN from unknown port " + hex4(port) + "h (at " + m->where() + ")");
    // The engine needs some value even though fail() has just ended the run.
    return 0xFF;
}

void machine_engine::hook_out(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
    auto* m = static_cast<machine*>(user);
    // Only byte writes are served: a word OUT to one of these ports also ends in the failure
    // below.
    if (size == 1 && (port == PIT_CHANNEL2_PORT || port == PIT_CONTROL_PORT || port == SYSTEM_CONTROL_PORT)) {
        m->beeper.write(static_cast<uint16_t>(port), static_cast<uint8_t>(value), m->clock_us_, m->trace_);
        return;
    }
    m->fail("OUT " + hex2(value) + "h to unknown port " + hex4(port) + "h (at " + m->where() + ")");
}

// Both INT instructions and CPU exceptions arrive here. An exception ends the run; an INT goes to
// the program's own handler if it hooked the vector, otherwise to our service through dispatch().
void machine_engine::hook_interrupt(uc_engine*, uint32_t vector, void* user) {
    auto* m = static_cast<machine*>(user);
    uint16_t cs = m->reg(reg16::cs);
    uint16_t ip = m->reg(reg16::ip);
    uint8_t op[2];
    // After INT n, IP is already past the two-byte instruction, so CD n must stand just before it:
    // INT 21h at offset 0100h arrives with IP 0102h. The one-byte INT 3 and INTO do not match and
    // are reported as faults.
    m->read_memory(linear(cs, static_cast<uint16_t>(ip - 2)), op, 2);
    if (op[0] != OPCODE_INT || op[1] != vector) {
        char text[96];
        std::snprintf(text, sizeof text, "CPU fault: %s (vector %02Xh)", exception_name(vector), vector);
        m->fail_program_fault(std::string(text) + " at " + m->where());
        return;
    }
    auto from_stub = cs == ROM_SEGMENT && ip >= ROM_STUBS && ip < ROM_STUBS + 256 * 4 + 2;
    // Read from guest memory on each interrupt, so a hook counts however the program set it, by a
    // DOS call or by writing the table itself.
    seg_off target = m->read_struct<seg_off>(vector * 4);
    bool own_vector = target.seg == ROM_SEGMENT && target.off == ROM_STUBS + vector * 4;
    // A hooked vector reached from the stub must not go to the hook again: a handler that chains
    // to the old vector would then be called by its own chaining, without end.
    if (!own_vector && !from_stub) {
        // The program hooked this vector: do what the CPU does.
        uint16_t sp = m->reg(reg16::sp);
        uint16_t ss = m->reg(reg16::ss);
        uint16_t flags = m->reg(reg16::flags);
        // Lowest address first, as the CPU leaves it after pushing FLAGS, CS and IP: with SP
        // 0100h, IP lands at 00FAh, CS at 00FCh and FLAGS at 00FEh.
        uint16_t frame[3] = {ip, cs, flags};
        sp = static_cast<uint16_t>(sp - 6);
        // The CPU pushes the frame as the program's own write: the guard judges it like any other.
        uint32_t first = linear(ss, sp);
        uint32_t last = linear(ss, static_cast<uint16_t>(sp + sizeof frame - 1));
        if (!m->program_may_write(first, last, linear(cs, ip))) {
            char text[160];
            std::snprintf(text, sizeof text, "guard: write of %zu byte(s) at %05X (%04X:%04X) outside the program's "
                          "memory by the instruction at %04X:%04X (INT %02Xh), AX=%04X", sizeof frame, first, ss, sp,
                          cs, static_cast<uint16_t>(ip - 2), vector, m->reg(reg16::ax));
            m->fail(text);
            return;
        }
        m->write_memory(first, frame, sizeof frame);
        m->set_reg(reg16::sp, sp);
        // Done after the frame was built, so the handler starts with interrupts and
        // single-stepping off and its IRET brings back the caller's setting.
        m->set_reg(reg16::flags, static_cast<uint16_t>(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
        m->redirect(target.seg, target.off);
    } else if (from_stub) {
        // A program that hooked the vector went on to the service with the caller's frame still
        // on the stack, which the stub's IRET takes back: the service's answer in the flags
        // must reach the caller through that frame, as a real handler's does.
        const uint32_t frame_flags = linear(m->reg(reg16::ss), static_cast<uint16_t>(m->reg(reg16::sp) + IRET_FRAME_FLAGS));
        // Remembered because a service may change the stack or the running program; the frame
        // address worked out above would then belong to something else.
        const uint16_t sp = m->reg(reg16::sp);
        m->dispatch(static_cast<uint8_t>(vector));
        // The frame is patched only if control goes back to the stub's IRET: no new CS:IP, no
        // failure and the same stack pointer.
        if (!m->restart_ && m->failure_.empty() && m->reg(reg16::sp) == sp) {
            uint16_t flags = 0;
            m->read_memory(frame_flags, &flags, sizeof flags);
            // Frame flags 0202h and a service that sets carry give 0203h: the arithmetic bits come
            // from the service, the interrupt flag and the rest from the caller.
            flags = static_cast<uint16_t>((flags & ~FLAGS_ARITHMETIC) | (m->reg(reg16::flags) & FLAGS_ARITHMETIC));
            m->write_memory(frame_flags, &flags, sizeof flags);
        }
    } else {
        // The vector still points at our stub, so the detour is skipped: no frame is pushed, and
        // the program goes on after its INT with the registers and flags the service left.
        m->dispatch(static_cast<uint8_t>(vector));
    }
    if (m->config.live_view) m->video.show_live(m->host_stdout, false);
    // A new CS:IP takes effect only through a fresh start, so a redirect stops the CPU just as an
    // exit or a failure does.
    if (m->restart_ || m->dos.finished || !m->failure_.empty()) m->stop_cpu();
}

void machine::dispatch(uint8_t vector) {
    // A vector without a service ends the run with a message instead of returning quietly, which
    // the program could take for an answer.
    if (!vectors_[vector]) {
        unserved(vector, ("(no service on this vector, AH=" + hex2(reg(reg16::ax) >> 8) + "h)").c_str());
        return;
    }
    // Turns a service's exception into the failure of the run, since this is called from within a
    // hook.
    try {
        vectors_[vector](*this);
    } catch (const std::exception& e) {
        fail("INT " + hex2(vector) + "h: " + e.what() + " (at " + where() + ")");
    }
}

int machine::run() {
    // The screen exists before anything can fail: the outputs of a failed run show it too.
    bios_video_start(*this);
    if (config.trace_file && !trace_.open(*config.trace_file)) {
        failure_ = "cannot create the trace file " + *config.trace_file;
    } else {
        std::string key_error;
        // Without --keys this parses an empty script. A parse error is kept in failure_ and stops
        // the program from being started further down.
        auto parsed = parse_key_script(config.keys.value_or(""), key_error);
        if (!parsed) failure_ = "--keys: " + key_error;
        else keyboard.keys = std::move(*parsed);
        // After the constructor's own services, so an installer can replace a vector or a device,
        // and before the program is loaded.
        for (auto& install : config.installers) install(*this);
        if (failure_.empty() && dos_start(*this)) {
            while (!dos.finished && failure_.empty()) {
                // Loading the program or redirecting sets this flag. Left on, it would stop the
                // CPU at the next interrupt for nothing and hide a stop without a cause from the
                // test below.
                restart_ = false;
                uint64_t begin = linear(reg(reg16::cs), reg(reg16::ip));
                // True just while the engine runs: check() and fail() use it to choose between
                // throwing and stopping the CPU.
                in_emulation_ = true;
                uc_err err = uc_emu_start(uc_, begin, RUN_UNTIL, 0, 0);
                in_emulation_ = false;
                // Tested before the engine's own error, because a refused access sets both and
                // failure_ has the better explanation.
                if (!failure_.empty() || dos.finished) break;
                if (err != UC_ERR_OK) {
                    failure_ = std::string("CPU stopped: ") + uc_strerror(err) + " (at " + where() + ")";
                    break;
                }
                // A stop with no error, no exit and no redirect would repeat for ever in this
                // loop, so it is made a failure.
                if (!restart_) failure_ = "the CPU stopped without a cause (at " + where() + ")";
            }
        }
    }
    // Runs after a failure too, and before failure_ is tested, because an output that cannot be
    // written turns a good run into a failed one.
    finish_outputs();
    if (!failure_.empty()) {
        // Flushed first, so that on a shared terminal the message comes after the screen output.
        std::fflush(host_stdout);
        std::fprintf(host_stderr, "pcsim: %s\n", devices::one_line(failure_, devices::MESSAGE_LINE_MAX).c_str());
        return EXIT_PCSIM_FAILURE;
    }
    return dos.exit_status;
}

void machine::finish_outputs() {
    // The beeper may still write to the trace, so it finishes first and the trace is closed as the
    // last step.
    beeper.finish(clock_us_, trace_);
    for (auto& f : dos.files)
        if (f && f->stream && (std::fflush(f->stream) != 0 || std::ferror(f->stream)) && failure_.empty())
            failure_ = "cannot write the --stdout-file " + *config.stdout_file;
    if (config.live_view) {
        video.show_live(host_stdout, true);
        std::fputs("\r\n", host_stdout);
    }
    if (config.screen_text) {
        std::string text = screen_text(video);
        std::fwrite(text.data(), 1, text.size(), host_stdout);
    }
    std::fflush(host_stdout);
    if (config.screen_log) {
        FILE* out = std::fopen(config.screen_log->c_str(), "wb");
        if (!out) {
            if (failure_.empty()) failure_ = "cannot create the screen log " + *config.screen_log;
        } else {
            std::string text = video.log_text();
            const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
            // fclose stands first in the condition so that the file is closed even after a short
            // write; its result also shows errors from the final flush.
            if ((std::fclose(out) != 0 || !written) && failure_.empty())
                failure_ = "cannot write the screen log " + *config.screen_log;
        }
    }
    if (config.stats_file && !write_stats() && failure_.empty())
        failure_ = "cannot write the statistics file " + *config.stats_file;
    if (!trace_.close() && failure_.empty()) failure_ = "cannot write the trace file " + *config.trace_file;
}

bool machine::write_stats() const {
    FILE* out = std::fopen(config.stats_file->c_str(), "wb");
    if (!out) return false;
    std::fprintf(out, "instructions %llu\n", static_cast<unsigned long long>(stats.instructions));
    std::fprintf(out, "dos_calls %llu\n", static_cast<unsigned long long>(stats.dos_calls_total));
    for (const auto& [function, count] : stats.dos_calls) {
        // Keys above FFh hold AH and AL together and get four digits, such as 4B03; a plain AH
        // gets two.
        if (function > 0xFF)
            std::fprintf(out, "dos_call %04X %llu\n", function, static_cast<unsigned long long>(count));
        else
            std::fprintf(out, "dos_call %02X %llu\n", function, static_cast<unsigned long long>(count));
    }
    for (const auto& [handle, counts] : stats.dos_writes)
        std::fprintf(out, "dos_writes %u %llu %llu\n", handle, static_cast<unsigned long long>(counts.first),
                     static_cast<unsigned long long>(counts.second));
    std::fprintf(out, "disk_bytes_loaded %llu\n", static_cast<unsigned long long>(stats.disk_bytes_loaded));
    std::fprintf(out, "disk_bytes_read %llu\n", static_cast<unsigned long long>(stats.disk_bytes_read));
    std::fprintf(out, "sector_buffers %u\n", dos.buffers.count());
    std::fprintf(out, "disk_sectors_read %llu\n", static_cast<unsigned long long>(dos.buffers.sectors_read()));
    // An empty name is printed as "-" to keep the number of fields fixed. The last figure is in
    // bytes: 1000h paragraphs print as 4096 65536.
    for (const auto& [name, s] : stats.program_peaks)
        std::fprintf(out, "peak_memory %s %u %u\n", name.empty() ? "-" : name.c_str(), s.peak_paragraphs,
                     s.peak_paragraphs * 16u);
    // Asked before fclose, after which the stream may not be used; the file is then closed
    // whatever the answer was.
    const bool written = std::ferror(out) == 0;
    return std::fclose(out) == 0 && written;
}

}  // namespace pcsim
