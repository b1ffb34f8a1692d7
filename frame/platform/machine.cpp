// The machine seam: interrupt gate, far memory, far call-back, ports (the only inline assembly).
#include "frame/platform/machine.h"

#include "frame/far_text.h"
#include "frame/platform/sections.h"

#include <stddef.h>

// The interrupt gate takes the register record in EAX (regparm) and, in DX, the stub that raises
// the wanted vector; it loads every register and DS/ES from the record, jumps to the stub, and
// stores everything back with FLAGS. All 32-bit registers are saved with PUSHAL: after EXEC
// (AX=4B00h) DOS restores only the 16-bit halves and SS:SP, leaving the child's upper halves in
// EAX-EBP and ESP. The record lives in the data segment, which equals SS, so it is reached
// through BP (SS-based) whatever DS and ES hold at the time.
static_assert(offsetof(cpu_regs, ax) == 0 && offsetof(cpu_regs, bx) == 2 && offsetof(cpu_regs, cx) == 4 &&
              offsetof(cpu_regs, dx) == 6 && offsetof(cpu_regs, si) == 8 && offsetof(cpu_regs, di) == 10 &&
              offsetof(cpu_regs, ds) == 12 && offsetof(cpu_regs, es) == 14 && offsetof(cpu_regs, flags) == 16,
              "the gate below addresses the record by these offsets");

namespace {
// Each stub is INT n and a short jump, for the vectors of GATE_VECTORS in their order.
constexpr uint16_t GATE_STUB_SIZE = 4;
}  // namespace

extern "C" {
void machine_gate(cpu_regs* r, uint32_t stub);
extern const char machine_gate_stubs[];
}

asm(R"(
    .pushsection .text.machine_gate, "ax"
    .globl machine_gate
machine_gate:
    pushal
    pushw %ds
    pushw %es
    movl %eax, %ebp
    pushl %ebp
    pushw %dx
    movw 14(%bp), %es
    movw 2(%bp), %bx
    movw 4(%bp), %cx
    movw 6(%bp), %dx
    movw 8(%bp), %si
    movw 10(%bp), %di
    movw 0(%bp), %ax
    movw 12(%bp), %ds
    retw
    .globl machine_gate_stubs
machine_gate_stubs:
    .irp vector, 0x10, 0x14, 0x15, 0x16, 0x17, 0x21
    int $\vector
    jmp 1f
    .endr
1:
    .globl machine_gate_return
machine_gate_return:
    movzwl %sp, %esp
    pushfw
    xchgl %ebp, 2(%esp)
    movw %ax, 0(%bp)
    movw %bx, 2(%bp)
    movw %cx, 4(%bp)
    movw %dx, 6(%bp)
    movw %si, 8(%bp)
    movw %di, 10(%bp)
    movw %ds, 12(%bp)
    movw %es, 14(%bp)
    popw %ax
    movw %ax, 16(%bp)
    popl %ebp
    popw %es
    popw %ds
    popal
    cld
    retl
    .popsection
)");

extern "C" const char machine_gate_stub_1a[];

asm(R"(
    .pushsection .text.machine_gate_stub_1a, "ax"
    .globl machine_gate_stub_1a
machine_gate_stub_1a:
    int $0x1A
    jmp machine_gate_return
    .popsection
)");

void machine_int_1a(cpu_regs& r) {
    uint16_t own = machine_own_segment();
    if (r.ds == 0) r.ds = own;
    if (r.es == 0) r.es = own;
    machine_gate(&r, reinterpret_cast<uintptr_t>(machine_gate_stub_1a));
}

RESIDENT_ROUTINE("machine_own_segment") uint16_t machine_own_segment() {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

void machine_int_stub(uint16_t stub_index, cpu_regs& r) {
    uint16_t own = machine_own_segment();
    if (r.ds == 0) r.ds = own;
    if (r.es == 0) r.es = own;
    machine_gate(&r, reinterpret_cast<uintptr_t>(machine_gate_stubs) + stub_index * GATE_STUB_SIZE);
}

void machine_int(uint8_t vector, cpu_regs& r) {
    uint16_t stub = gate_stub_index(vector);
    if (stub == GATE_NO_STUB)
        r.flags = FLAG_CARRY;
    else
        machine_int_stub(stub, r);
}

seg_off data_far_pointer(const void* p) {
    return {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)), machine_own_segment()};
}

uint8_t far_peek8(seg_off at) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\t"
                 "movb %%fs:(%%bx), %0"
                 : "=q"(value) : "r"(at.seg), "b"(at.off) : "memory");
    return value;
}

uint8_t far_text_byte(seg_off at) { return far_peek8(at); }

far_text near_far_text(const char* text) { return {data_far_pointer(text)}; }

uint16_t far_peek16(seg_off at) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\t"
                 "movw %%fs:(%%bx), %0"
                 : "=r"(value) : "r"(at.seg), "b"(at.off) : "memory");
    return value;
}

void far_poke8(seg_off at, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\t"
                 "movb %1, %%fs:(%%bx)"
                 :: "r"(at.seg), "q"(value), "b"(at.off) : "memory");
}

RESIDENT_ROUTINE("far_copy_in") void far_copy_in(void* dest, seg_off from, uint16_t length) {
    uint32_t si = from.off, di = reinterpret_cast<uintptr_t>(dest), cx = length;
    asm volatile("pushw %%ds\n\t"
                 "movw %w3, %%ds\n\t"
                 "rep movsb\n\t"
                 "popw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx) : "r"(from.seg) : "memory");
}

RESIDENT_ROUTINE("far_copy_out") void far_copy_out(seg_off to, const void* src, uint16_t length) {
    uint32_t si = reinterpret_cast<uintptr_t>(src), di = to.off, cx = length;
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%es\n\t"
                 "rep movsb\n\t"
                 "popw %%es"
                 : "+S"(si), "+D"(di), "+c"(cx) : "r"(to.seg) : "memory");
}

uint8_t port_in8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out8(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %w1" :: "a"(value), "Nd"(port));
}

uint16_t port_in16(uint16_t port) {
    uint16_t value;
    asm volatile("inw %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out16(uint16_t port, uint16_t value) {
    asm volatile("outw %0, %w1" :: "a"(value), "Nd"(port));
}

void port_out32(uint16_t port, uint32_t value) {
    asm volatile("outl %0, %w1" :: "a"(value), "Nd"(port));
}

RESIDENT_ROUTINE("machine_enable_interrupts") void machine_enable_interrupts() { asm volatile("sti" ::: "memory"); }

// The callee may change AX, BX, CX, DX, DI, ES, FLAGS (and, being 16-bit code, the upper halves
// of any 32-bit register), so everything is saved; its far address sits on the stack for LCALLW.
void far_call_with_dx(seg_off target, const void* ds_dx_data) {
    uint32_t far_target = (static_cast<uint32_t>(target.seg) << 16) | target.off;
    uint32_t dx = reinterpret_cast<uintptr_t>(ds_dx_data);
    asm volatile("pushal\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %0\n\t"
                 "lcallw *(%%esp)\n\t"
                 "movzwl %%sp, %%esp\n\t"
                 "addl $4, %%esp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popal\n\t"
                 "cld"
                 :: "r"(far_target), "d"(dx) : "memory", "cc");
}
