// LPTSTAND: the printer driver stand-in's load: the checks of its description's body.
#include "frame/platform/machine.h"
#include "resident/resident.h"
#include "standins/description.h"
#include "standins/load.h"
#include "standins/resident.h"

constexpr uint8_t PRINTER_INT = 0x17;
constexpr uint8_t DOS_INT = 0x21;

RESIDENT_SIGNATURE const char resident_signature[RESIDENT_SIGNATURE_LENGTH] = {'L', 'P', 'T', 'S', 'T', 'A', 'N', 'D'};

namespace {

constexpr char DEVICE_DAMAGED[] = "the description is damaged: a port's device or text leads outside the file.";

// nullptr when the attached device record at `offset` is sound, else why it is not.
const char* device_fault(const description_file& file, uint16_t offset) {
    if (!description_holds(file, offset, 1, sizeof(attached_record))) return DEVICE_DAMAGED;
    const auto& d = *reinterpret_cast<const attached_record*>(file.bytes + offset);
    if (d.reserved != 0) return RESERVED_NOT_ZERO;
    if (d.kind != ATTACHED_DEVICE_ID_ONLY && d.kind != ATTACHED_EPSON) return DEVICE_DAMAGED;
    if (!description_holds_string(file, d.device_id)) return DEVICE_DAMAGED;
    for (uint8_t slot = 0; slot < reply_slots; ++slot) {
        if (!description_holds_string(file, d.replies[slot]) || !description_holds_string(file, d.after_reset[slot])) {
            return DEVICE_DAMAGED;
        }
    }
    return nullptr;
}

int16_t check_printer_body(const description_file& file, const char** why) {
    if (!description_holds(file, 0, 1, sizeof(printer_description))) {
        *why = "the description file is truncated: its body is missing.";
        return 0;
    }
    const auto& d = *reinterpret_cast<const printer_description*>(file.bytes);
    bool reserved_zero = d.reserved[0] == 0 && d.reserved[1] == 0;
    for (const printer_port_record& p : d.ports) reserved_zero = reserved_zero && p.reserved == 0;
    if (!reserved_zero) {
        *why = RESERVED_NOT_ZERO;
        return 0;
    }
    for (const printer_port_record& p : d.ports) {
        const char* fault = p.dos_device > DOS_DEVICE_NOT_CHARACTER ? DEVICE_DAMAGED
                            : p.device != 0                        ? device_fault(file, p.device)
                                                                   : nullptr;
        if (fault != nullptr) {
            *why = fault;
            return 0;
        }
    }
    return 1;
}

const standin_program LPTSTAND = {
    "LPTSTAND", "printer driver", KIND_PRINTER,
    {{PRINTER_INT, resident_entry_17, &resident_old_17}, {DOS_INT, resident_entry_21, &resident_old_21}}, 2,
    check_printer_body,
};

}  // namespace

extern "C" int main() { return standin_main(LPTSTAND); }
