// LEXIDESK's descriptions of USB classes, subclasses and protocols, from the class's section of LEXIDESK.DAT.
#include "lookups/class_table.h"

#include "lookups/desk_file.h"
#include "lookups/labelled_code.h"

namespace {

bool matches(const class_record& r, const usb_class_codes& codes) {
    if (r.match >= match_subclass && r.subclass != codes.subclass) return false;
    if (r.match >= match_protocol && r.protocol != codes.protocol) return false;
    return true;
}

}  // namespace

const char* describe_device(const usb_class_codes& device, const usb_class_codes& interface,
                            char buffer[DESCRIPTION_COLUMNS + 1]) {
    bool defers = device.cls == CLASS_PER_INTERFACE || device.cls == CLASS_MISCELLANEOUS ||
                  device.cls == CLASS_VENDOR_SPECIFIC;
    const usb_class_codes& codes = defers ? interface : device;
    switch (read_desk_section(codes.cls, sizeof(class_record))) {
    case desk_found:
        break;
    case desk_absent:
        return labelled_code("Class ", codes.cls, 2, buffer);
    case desk_missing:
        return TEXT_DESCRIPTION_DESK_MISSING;
    case desk_damaged:
        return TEXT_DESCRIPTION_DESK_DAMAGED;
    }
    // The class's own entry is always there to fall back to; a section without it is damaged.
    const class_record* records = reinterpret_cast<const class_record*>(desk_section.records);
    const class_record* best = nullptr;
    for (uint16_t i = 0; i < desk_section.record_count; ++i)
        if (matches(records[i], codes) && (best == nullptr || records[i].match > best->match)) best = &records[i];
    if (best == nullptr || best->match > match_protocol || !copy_desk_text(buffer, best->text, DESCRIPTION_COLUMNS))
        return TEXT_DESCRIPTION_DESK_DAMAGED;
    return buffer;
}
