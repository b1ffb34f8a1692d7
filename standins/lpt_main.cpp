// LPTSTAND: the printer driver stand-in's load: the checks of its description's body.
#include "frame/platform/machine.h"
#include "standins/description.h"
#include "standins/load.h"
#include "standins/resident.h"

constexpr uint8_t PRINTER_INT = 0x17;
constexpr uint8_t DOS_INT = 0x21;

__attribute__((section(".standin_signature"))) const char standin_signature[SIGNATURE_LENGTH] = {
    'L', 'P', 'T', 'S', 'T', 'A', 'N', 'D'};

// The resident stack (resident.ld): an open, with its own DOS call, needed 152 bytes under DOSBox;
// the rest is room for DOS and the hardware interrupts that come while a call is served.
asm(".globl __resident_stack_size\n\t.set __resident_stack_size, 384");

namespace {

int check_device(const description_file& file, uint16_t offset) {
    if (!description_holds(file, offset, 1, sizeof(attached_record))) return 0;
    const auto& d = *reinterpret_cast<const attached_record*>(file.bytes + offset);
    if (d.kind != ATTACHED_DEVICE_ID_ONLY && d.kind != ATTACHED_EPSON) return 0;
    if (!description_holds_string(file, d.device_id)) return 0;
    for (uint8_t slot = 0; slot < reply_slots; ++slot) {
        if (!description_holds_string(file, d.replies[slot]) || !description_holds_string(file, d.after_reset[slot])) {
            return 0;
        }
    }
    return 1;
}

int check_printer_body(const description_file& file, const char** why) {
    if (!description_holds(file, 0, 1, sizeof(printer_description))) {
        *why = "the description file is truncated: its body is missing.";
        return 0;
    }
    const auto& d = *reinterpret_cast<const printer_description*>(file.bytes);
    int reserved_zero = d.reserved[0] == 0 && d.reserved[1] == 0;
    for (const printer_port_record& p : d.ports) reserved_zero = reserved_zero && p.reserved == 0;
    if (!reserved_zero) {
        *why = "the description's reserved bytes are not 0.";
        return 0;
    }
    for (const printer_port_record& p : d.ports) {
        if (p.dos_device > DOS_DEVICE_NOT_CHARACTER || (p.device != 0 && !check_device(file, p.device))) {
            *why = "the description is damaged: a port's device or text leads outside the file.";
            return 0;
        }
    }
    return 1;
}

const standin_program LPTSTAND = {
    "LPTSTAND", "printer driver", KIND_PRINTER,
    {{PRINTER_INT, standin_entry_17, &standin_old_17}, {DOS_INT, standin_entry_21, &standin_old_21}}, 2,
    check_printer_body,
};

}  // namespace

extern "C" int main() { return standin_main(LPTSTAND); }
