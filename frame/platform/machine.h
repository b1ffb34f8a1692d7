// The machine seam: the only code with inline assembly (interrupt gate, far memory, ports, exit).
#ifndef FRAME_PLATFORM_MACHINE_H
#define FRAME_PLATFORM_MACHINE_H

#include <stdint.h>

#include "frame/far.h"

constexpr uint16_t FLAG_CARRY = 0x0001;

// Registers handed to and taken back from an interrupt, AX to DX also by their byte halves, as the
// services name them (AH the function, AL its subfunction, BH the page, CH:CL a pair). DS and ES
// are loaded from the record for the call (0 means the program's own data segment) and restored
// afterwards.
struct cpu_regs {
    union { uint16_t ax; struct { uint8_t al, ah; }; };
    union { uint16_t bx; struct { uint8_t bl, bh; }; };
    union { uint16_t cx; struct { uint8_t cl, ch; }; };
    union { uint16_t dx; struct { uint8_t dl, dh; }; };
    uint16_t si, di, ds, es;
    uint16_t flags;  // FLAGS as returned
};
static_assert(__builtin_offsetof(cpu_regs, ah) == 1 && __builtin_offsetof(cpu_regs, dl) == 6,
              "the low byte of a register comes first, as in memory");

// The vectors the interrupt gate serves, in the order of its stubs (machine.cpp).
constexpr uint8_t GATE_VECTORS[] = {0x10, 0x14, 0x15, 0x16, 0x17, 0x21};
constexpr uint16_t GATE_NO_STUB = 0xFFFF;
constexpr uint16_t gate_stub_index(uint8_t vector) {
    for (uint16_t i = 0; i < sizeof GATE_VECTORS; ++i)
        if (GATE_VECTORS[i] == vector) return i;
    return GATE_NO_STUB;
}

// Calls INT through stub `stub_index` with `r`, then stores the returned registers and FLAGS into `r`.
void machine_int_stub(uint16_t stub_index, cpu_regs& r);
// Calls INT `vector` with `r`, then stores the returned registers and FLAGS into `r`. The stub is
// chosen when compiled (a vector the gate does not serve does not compile), which spares every
// call the search through the vectors.
template <uint8_t vector>
void machine_int(cpu_regs& r) {
    constexpr uint16_t stub = gate_stub_index(vector);
    static_assert(stub != GATE_NO_STUB, "the interrupt gate has no stub for this vector");
    machine_int_stub(stub, r);
}
// The same for a vector known only at run time; an unserved one comes back as a failed call
// (carry set).
void machine_int(uint8_t vector, cpu_regs& r);
// INT 1Ah (the PCI BIOS) through a stub of its own, linked only into the programs that call it.
void machine_int_1a(cpu_regs& r);
inline bool carry_set(const cpu_regs& r) { return (r.flags & FLAG_CARRY) != 0; }

// The program's own segment: the PSP in the tiny model (CS = DS = ES = SS).
uint16_t machine_own_segment();

uint8_t far_peek8(seg_off at);
uint16_t far_peek16(seg_off at);
void far_poke8(seg_off at, uint8_t value);
void far_copy_in(void* dest, seg_off from, uint16_t length);
void far_copy_out(seg_off to, const void* src, uint16_t length);

uint8_t port_in8(uint16_t port);
void port_out8(uint16_t port, uint8_t value);
uint16_t port_in16(uint16_t port);
void port_out16(uint16_t port, uint16_t value);
void port_out32(uint16_t port, uint32_t value);

// STI: a resident handler that waits long (a USB transfer's time-out) lets the PC's interrupts in.
void machine_enable_interrupts();

#endif
