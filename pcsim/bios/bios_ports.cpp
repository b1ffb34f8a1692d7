// INT 14h and INT 17h as a BIOS with no serial or parallel ports answers them: every call returns unchanged.
#include "pcsim/bios/bios.h"

namespace pcsim {

namespace {
// INT 14/xx - SERIAL - ANY FUNCTION, NO PORT INSTALLED
void handle_14_xx(machine& m) { m.trace("int 14 bios " + m.register_summary()); }

// INT 17/xx - PRINTER - ANY FUNCTION, NO PORT INSTALLED
void handle_17_xx(machine& m) { m.trace("int 17 bios " + m.register_summary()); }
}  // namespace

void install_bios_ports(machine& m) {
    m.set_service(0x14, handle_14_xx);
    m.set_service(0x17, handle_17_xx);
}

}  // namespace pcsim
