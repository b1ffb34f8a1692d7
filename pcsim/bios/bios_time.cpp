// INT 15h AH=86h and INT 1Ah AH=00h on the virtual clock: waiting costs no real time.
#include "pcsim/bios/bios.h"

namespace pcsim {

namespace {
// INT 15/86 - BIOS - WAIT
void handle_15_86(machine& m) {
    uint64_t us = (static_cast<uint64_t>(m.reg(reg16::cx)) << 16) | m.reg(reg16::dx);
    m.advance_clock_us(us);
    m.set_ah(0);
    m.set_ok();
}

void int15(machine& m) {
    if (m.ah() == 0x86) handle_15_86(m);
    else m.unserved(0x15, "function");
}

// INT 1A/00 - TIME - GET SYSTEM TIME
void handle_1a_00(machine& m) {
    uint32_t ticks = m.read_struct<uint32_t>(linear(BDA_SEGMENT, offsetof(bios_data_area, ticks)));
    m.set_reg(reg16::cx, static_cast<uint16_t>(ticks >> 16));
    m.set_reg(reg16::dx, static_cast<uint16_t>(ticks));
    m.set_al(0);
}

void int1a(machine& m) {
    if (m.ah() == 0x00) handle_1a_00(m);
    else m.unserved(0x1A, "function");
}
}  // namespace

void install_bios_time(machine& m) {
    m.set_service(0x15, int15);
    m.set_service(0x1A, int1a);
}

}  // namespace pcsim
