// PRINTDRV: the load of the resident USB printer class driver: command line, second load and /U,
// the host driver's transfers, the search for printers, one line per printer, then resident on
// INT 17h and INT 21h; or, with /U, its removal.
#include <stddef.h>

#include "frame/dos.h"
#include "frame/platform/dos_layout.h"
#include "frame/platform/machine.h"
#include "frame/usb_driver_interface.h"
#include "printdrv/discover.h"
#include "printdrv/usb_printer.h"
#include "printer_front/xps_front.h"
#include "resident/install.h"
#include "resident/load_text.h"
#include "resident/resident.h"

RESIDENT_SIGNATURE const char resident_signature[RESIDENT_SIGNATURE_LENGTH] = {'P', 'R', 'I', 'N', 'T', 'D', 'R', 'V'};

namespace {

constexpr uint8_t DONE = 0;
constexpr uint8_t USAGE = 1;
constexpr uint8_t NO_PRINTER = 2;
constexpr uint8_t RESIDENCE = 3;
// Also the code for a load into upper memory and for a host driver without transfers.
constexpr uint8_t NO_HOST_DRIVER = 4;

constexpr uint8_t DOS_INT = 0x21;
constexpr uint16_t PARAGRAPH = 16;
constexpr uint16_t UPPER_MEMORY = 0xA000;
constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t BIOS_PARALLEL_PORTS = 0x0008;   // LPT1-LPT3's I/O bases, a word each
constexpr uint16_t XPS_INSTALL_AX = 0x1B00;
constexpr uint16_t XPS_SIGNATURE_BX = 0x4C50;
constexpr uint16_t XPS_SIGNATURE_CX = 0x5421;
constexpr uint16_t XPS_ALL_PORTS = 0xFFFF;

// The switches, by their bits in load_switches' answer.
constexpr char SWITCHES[] = "?U";
// Each bit is the place of its letter in SWITCHES: '?' is bit 0, 'U' is bit 1.
constexpr int16_t HELP = 0x01;
constexpr int16_t REMOVE = 0x02;

// Serves only the load's report; the port services work from printers[], which the same search
// fills.
discovery found;

void put_out(const char* text) { load_put(STDOUT_HANDLE, text); }
void put_number(uint16_t value) { load_put_number(STDOUT_HANDLE, value, 10, 1); }

// Hands its code back, so that a caller can report and end in one return statement.
uint8_t refuse(uint8_t code, const char* why) {
    load_put(STDERR_HANDLE, "PRINTDRV: ");
    load_put(STDERR_HANDLE, why);
    load_put(STDERR_HANDLE, "\r\n");
    return code;
}

void show_usage(uint16_t handle) {
    load_put(handle, "Usage: PRINTDRV      serves the USB printers on LPT ports and stays resident\r\n"
                     "       PRINTDRV /U   removes the resident copy\r\n");
}

// The same rows serve the search for a copy, the installation and the removal, so the three agree
// on the interrupts. The message in remove_copy names them as well.
const resident_hook HOOKS[] = {{PRINTER_INT, resident_entry_17, &resident_old_17}, {DOS_INT, resident_entry_21, &resident_old_21}};
constexpr uint8_t HOOK_COUNT = sizeof HOOKS / sizeof HOOKS[0];

uint8_t remove_copy() {
    const uint16_t copy = resident_find_copy(HOOKS, HOOK_COUNT);
    if (copy == 0) return refuse(RESIDENCE, "not resident, nothing to remove.");
    if (resident_remove(copy, HOOKS, HOOK_COUNT) == resident_vectors_taken) {
        return refuse(RESIDENCE, "another program has hooked INT 17h or INT 21h since: not removed.");
    }
    put_out("PRINTDRV: removed from memory.\r\n");
    return DONE;
}

// Whether a printer driver answers the extended printer services' installation check already.
bool printer_driver_answers() {
    cpu_regs r{};
    r.ax = XPS_INSTALL_AX;
    r.bx = XPS_SIGNATURE_BX;
    r.cx = XPS_SIGNATURE_CX;
    r.dx = XPS_ALL_PORTS;
    machine_int<PRINTER_INT>(r);
    // The signature must come back with BX and CX exchanged: 4C50h and 5421h go in, 5421h and
    // 4C50h are expected. A handler that leaves the registers as they were does not pass.
    return r.ax == XPS_OK && r.bx == XPS_SIGNATURE_CX && r.cx == XPS_SIGNATURE_BX;
}

void put_printer(const found_printer& f) {
    put_out("PRINTDRV: ");
    if (f.port != NO_PORT) {
        put_out("LPT");
        put_number(f.port + 1);
        put_out(": ");
    }
    put_out("USB printer on host ");
    put_number(f.host);
    put_out(" address ");
    put_number(f.address);
    put_out(", interface ");
    put_number(f.interface);
    put_out(f.protocol == PRINTER_BIDIRECTIONAL ? ", bidirectional\r\n" : ", unidirectional\r\n");
    // A refusal needs no case outside this block, since the search sends SET_INTERFACE only for a
    // setting other than 0.
    if (f.setting != 0) {
        put_out("          alternate setting ");
        put_number(f.setting);
        put_out(f.setting_refused ? ": refused by the printer, not served\r\n" : "\r\n");
    }
    if (f.port == NO_PORT && !f.setting_refused) put_out("          not served: no LPT port left\r\n");
}

[[noreturn]] void stay_resident() {
    // The address of __resident_end, rounded up to whole paragraphs: an end at 1234h gives 124h
    // paragraphs, reported as 4672 bytes.
    const uint16_t paragraphs =
        static_cast<uint16_t>((reinterpret_cast<uintptr_t>(__resident_end) + PARAGRAPH - 1) / PARAGRAPH);
    // Written before the handles are closed, as standard output is one of them.
    put_out("PRINTDRV: USB printer driver installed, ");
    put_number(static_cast<uint16_t>(paragraphs * PARAGRAPH));
    put_out(" bytes resident.\r\n");
    // The resident part uses no handles; those the load inherited would each hold a system file
    // table entry until the next boot.
    for (uint16_t handle = 0; handle < sizeof(psp_layout::handle_table); ++handle) dos_close(handle);
    // Hooked last: the closes above still go to the earlier INT 21h handler, and only the call
    // that keeps the memory follows.
    resident_install(HOOKS, HOOK_COUNT);
    dos_keep_resident(paragraphs, DONE);
}

}  // namespace

// The checks come first and each ends the run with its own message. Only then does the search run,
// which may switch a printer's setting and fills printers[]; the vectors are hooked only once a
// printer has a port.
extern "C" int main() {
    const int16_t switches = load_switches(SWITCHES);
    if (switches < 0) {
        refuse(USAGE, "unknown command line.");
        show_usage(STDERR_HANDLE);
        return USAGE;
    }
    if (switches & HELP) {
        put_out("PRINTDRV: resident USB printer class driver (INT 17h and the LPTn devices) over\r\n"
                "          the transfers of the USB host driver (INT 14h): load HOSTDRV first.\r\n");
        show_usage(STDOUT_HANDLE);
        return DONE;
    }
    // Comes before the host driver checks, so a removal does not depend on that driver.
    if (switches & REMOVE) return remove_copy();
    // Must precede printer_driver_answers: a resident copy answers that check itself and would be
    // reported as another driver.
    if (resident_find_copy(HOOKS, HOOK_COUNT) != 0) return refuse(RESIDENCE, "already resident; remove it first with /U.");
    // The host driver moves the data straight to PRINTDRV's buffers by their physical address.
    if (machine_own_segment() >= UPPER_MEMORY) {
        return refuse(NO_HOST_DRIVER, "loaded into upper memory: load it into conventional memory.");
    }
    if (!usb_driver_answers()) return refuse(NO_HOST_DRIVER, "no USB host driver answers INT 14h: load HOSTDRV first.");
    // Means something only once a driver has answered, since every result but USB_ERR_BAD_FUNCTION
    // counts as having transfers.
    if (!host_driver_has_transfers()) {
        return refuse(NO_HOST_DRIVER, "the USB host driver has no transfers: nothing installed.");
    }
    if (printer_driver_answers()) return refuse(RESIDENCE, "another printer driver answers INT 17h: nothing installed.");
    uint16_t bios_ports[BIOS_PORTS];
    for (uint8_t i = 0; i < BIOS_PORTS; ++i) {
        // Reads the words at 0040h:0008h, 000Ah and 000Ch; one that is not 0 makes the search pass
        // over that LPT port.
        bios_ports[i] = far_peek16(seg_off{static_cast<uint16_t>(BIOS_PARALLEL_PORTS + 2 * i), BIOS_DATA_SEGMENT});
    }
    discover_printers(bios_ports, found);
    bool served = false;
    for (uint8_t i = 0; i < found.count; ++i) {
        put_printer(found.found[i]);
        // One printer with a port is enough to stay; those without one are still listed.
        served = served || found.found[i].port != NO_PORT;
    }
    if (found.unlisted != 0) {
        put_out("PRINTDRV: ");
        put_number(found.unlisted);
        put_out(" more USB printers, not served.\r\n");
    }
    // No vector is hooked yet, so ending here leaves nothing resident.
    if (!served) return refuse(NO_PRINTER, "no USB printer to serve: nothing installed.");
    stay_resident();
}
