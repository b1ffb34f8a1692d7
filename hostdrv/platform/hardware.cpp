// The load's clock, free memory and PCI BIOS calls.
#include "hostdrv/platform/hardware.h"

#include <stddef.h>

#include "frame/platform/bios_layout.h"
#include "frame/platform/machine.h"

// The load's stack ends at __stack_top (resident/resident.ld); the 64 KiB segment that the load
// checks it has goes on behind it, unused.
extern "C" uint8_t __stack_top[];

namespace {

constexpr uint32_t READS_PER_TICK_MAX = 2000000;
constexpr uint32_t SEGMENT_END = 0xFFF0;

constexpr uint16_t PCI_PRESENT = 0xB101;
constexpr uint16_t PCI_READ_BYTE = 0xB108;
constexpr uint16_t PCI_READ_WORD = 0xB109;
constexpr uint16_t PCI_WRITE_WORD = 0xB10C;
constexpr uint16_t PCI_SIGNATURE_LOW = 0x4350;  // "PC" of "PCI " in EDX

cpu_regs pci_call(uint16_t ax, pci_function f, uint8_t reg) {
    cpu_regs r{};
    r.ax = ax;
    r.bh = f.bus;
    r.bl = f.device_function;
    r.di = reg;
    return r;
}

int pci_done(cpu_regs& r) {
    machine_int_1a(r);
    return !carry_set(r) && r.ah == 0;
}

uint16_t tick_count() {
    return far_peek16(seg_off{static_cast<uint16_t>(offsetof(bios_data_area, timer_ticks)), BIOS_DATA_SEGMENT});
}

}  // namespace

// Timer ticks as the BIOS counts them, each wait bounded.
void hardware_wait_ticks(uint16_t ticks) {
    for (uint16_t tick = 0; tick < ticks; ++tick) {
        const uint16_t before = tick_count();
        for (uint32_t n = 0; n < READS_PER_TICK_MAX && tick_count() == before; ++n) {
        }
    }
}

void* hardware_free_memory() { return __stack_top; }
uint32_t hardware_free_bytes() { return SEGMENT_END - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__stack_top)); }

int pci_bios_present(uint8_t* last_bus) {
    cpu_regs r = pci_call(PCI_PRESENT, pci_function{}, 0);
    if (!pci_done(r) || r.dx != PCI_SIGNATURE_LOW) return 0;
    *last_bus = r.cl;
    return 1;
}

int pci_read8(pci_function f, uint8_t reg, uint8_t* value) {
    cpu_regs r = pci_call(PCI_READ_BYTE, f, reg);
    if (!pci_done(r)) return 0;
    *value = r.cl;
    return 1;
}

int pci_read16(pci_function f, uint8_t reg, uint16_t* value) {
    cpu_regs r = pci_call(PCI_READ_WORD, f, reg);
    if (!pci_done(r)) return 0;
    *value = r.cx;
    return 1;
}

int pci_write16(pci_function f, uint8_t reg, uint16_t value) {
    cpu_regs r = pci_call(PCI_WRITE_WORD, f, reg);
    r.cx = value;
    return pci_done(r);
}
