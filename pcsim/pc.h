// The virtual PC as resident drivers see it: registers inside an interrupt, guest memory, devices, trace, clock.
#ifndef PCSIM_PC_H
#define PCSIM_PC_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pcsim {

constexpr uint32_t MEMORY_SIZE = 0x100000;  // 1 MiB, real mode
constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_ZERO = 0x0040;

// A real-mode address: offset, then segment, as it sits in memory.
struct seg_off {
    uint16_t off;
    uint16_t seg;
};

// Real-mode linear address; wraps at 1 MiB like a machine with the A20 gate off.
constexpr uint32_t linear(uint16_t seg, uint16_t off) {
    return ((static_cast<uint32_t>(seg) << 4) + off) & (MEMORY_SIZE - 1);
}
constexpr uint32_t linear(seg_off at) { return linear(at.seg, at.off); }

// The 16-bit registers a handler may read and write. `ip` is already past the INT instruction.
enum class reg16 { ax, bx, cx, dx, si, di, bp, sp, ds, es, ss, cs, ip, flags };
// The 32-bit general registers: a 386 program may keep values in the upper halves.
enum class reg32 { eax, ebx, ecx, edx, esi, edi, ebp, esp };

class pc;

// Serves one INT vector. Results go straight into the registers and FLAGS.
using interrupt_handler = std::function<void(pc&)>;

// A DOS character device reachable by name through AH=3Dh (LPT1, LPT9, ...).
struct char_device {
    std::string name;        // upper case, no colon: "LPT4"
    uint16_t device_info;    // AX=4400h answer in DX, bit 7 set
    // AX=4410h (query generic IOCTL capability) with CX as given: true = supported (CF clear,
    // AX unchanged), false = DOS error 1 (invalid function). Empty = DOS error 1 for every query.
    std::function<bool(pc&, uint16_t cx)> ioctl_query;
    // AH=40h on a handle of this device: the count written. Empty = every byte accepted.
    std::function<uint16_t(pc&, const uint8_t* data, uint16_t length)> write;
    // AH=3Fh: the count read into `data`. Empty = end of input (0 bytes).
    std::function<uint16_t(pc&, uint8_t* data, uint16_t length)> read;
};

class pc {
public:
    virtual ~pc() = default;

    // Registers (valid inside an interrupt handler).
    virtual uint16_t reg(reg16 r) const = 0;
    virtual void set_reg(reg16 r, uint16_t value) = 0;
    virtual uint32_t reg(reg32 r) const = 0;
    virtual void set_reg(reg32 r, uint32_t value) = 0;
    bool carry() const { return (reg(reg16::flags) & FLAG_CARRY) != 0; }
    void set_carry(bool on) {
        uint16_t f = reg(reg16::flags);
        set_reg(reg16::flags, on ? static_cast<uint16_t>(f | FLAG_CARRY) : static_cast<uint16_t>(f & ~FLAG_CARRY));
    }
    uint8_t ah() const { return static_cast<uint8_t>(reg(reg16::ax) >> 8); }
    uint8_t al() const { return static_cast<uint8_t>(reg(reg16::ax)); }
    void set_ah(uint8_t v) { set_reg(reg16::ax, static_cast<uint16_t>((reg(reg16::ax) & 0x00FF) | (v << 8))); }
    void set_al(uint8_t v) { set_reg(reg16::ax, static_cast<uint16_t>((reg(reg16::ax) & 0xFF00) | v)); }

    // Guest memory by linear address; host access is never guarded. Addresses wrap at 1 MiB.
    virtual void read_memory(uint32_t address, void* dest, size_t length) const = 0;
    virtual void write_memory(uint32_t address, const void* src, size_t length) = 0;
    uint8_t read8(uint32_t address) const { uint8_t v; read_memory(address, &v, 1); return v; }
    uint16_t read16(uint32_t address) const {
        uint8_t b[2]; read_memory(address, b, 2); return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    void write8(uint32_t address, uint8_t v) { write_memory(address, &v, 1); }
    void write16(uint32_t address, uint16_t v) {
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; write_memory(address, b, 2);
    }
    // The same at SEG:OFF. A block that runs past offset FFFFh continues in the next 64K, as on a 386.
    void read_memory(seg_off at, void* dest, size_t length) const { read_memory(linear(at), dest, length); }
    void write_memory(seg_off at, const void* src, size_t length) { write_memory(linear(at), src, length); }

    // Writes a service's result into a buffer the calling program named (DS:DX, DS:BX, a request block's
    // far pointer). The virtual PC judges it as the program's own write: a buffer outside the program's
    // memory fails the run (naming `service`), nothing is written, and the answer is false.
    virtual bool write_program_buffer(seg_off at, const void* src, size_t length, std::string_view service) {
        (void)service;
        write_memory(at, src, length);
        return true;
    }

    // INT vectors. Setting a handler replaces the previous one; get it first to chain to it.
    virtual void set_interrupt_handler(uint8_t vector, interrupt_handler handler) = 0;
    virtual interrupt_handler interrupt_handler_for(uint8_t vector) const = 0;

    // DOS character devices. Adding a device whose name exists replaces it (LPT1-LPT3 exist from the start).
    virtual void add_char_device(char_device device) = 0;
    virtual char_device* find_char_device(std::string_view name) = 0;

    // Appends one line (no newline needed) to the --trace file; nothing when tracing is off.
    virtual bool tracing() const = 0;
    virtual void trace(std::string_view line) = 0;
    // "AX=0000 BX=0000 CX=0000 DX=0000 SI=0000 DI=0000 DS=0000 ES=0000 CF=0": the register part of trace lines.
    std::string register_summary() const;

    // The virtual clock in milliseconds since power-on.
    virtual uint64_t clock_ms() const = 0;

    // Ends the run as a virtual-PC failure: "pcsim: <message>" on stderr, exit status 125.
    // Returns; the run stops when the current handler returns.
    virtual void fail(std::string message) = 0;
};

}  // namespace pcsim

#endif
