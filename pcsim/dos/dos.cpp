// INT 21h and INT 20h: the DOS service table, filled by each area, and the call statistics.
#include "pcsim/dos/dos.h"

namespace pcsim {

namespace {
const dos_table& services() {
    static const dos_table table = [] {
        dos_table t{};
        register_dos_memory(t);
        register_dos_process(t);
        register_dos_files(t);
        register_dos_console(t);
        return t;
    }();
    return table;
}

bool counted_by_subfunction(uint8_t ah) { return ah == 0x33 || ah == 0x44 || ah == 0x4B; }

void int21(machine& m) {
    uint8_t ah = m.ah();
    if (ah != 0x0B && ah != 0x06) m.keyboard.empty_polls = 0;
    ++m.stats.dos_calls_total;
    ++m.stats.dos_calls[counted_by_subfunction(ah) ? m.reg(reg16::ax) : ah];
    dos_handler h = services()[ah];
    if (!h) {
        char what[32];
        std::snprintf(what, sizeof what, "AH=%02Xh", ah);
        m.unserved(0x21, what);
        return;
    }
    h(m);
}

// INT 20 - DOS 1+ - TERMINATE PROGRAM
void handle_20(machine& m) { dos_terminate(m, 0, 0); }
}  // namespace

void install_dos(machine& m) {
    m.set_service(0x21, int21);
    m.set_service(0x20, handle_20);
}

}  // namespace pcsim
