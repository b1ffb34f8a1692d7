// The USB class codes that usb.ids lists, each with a short form written for 14 columns.
#include "lookups/class_table.h"

namespace {

enum class_match : uint8_t { match_class, match_subclass, match_protocol };

struct class_entry {
    uint8_t cls, subclass, protocol;
    class_match match;
    // A longer text does not compile.
    char text[DESCRIPTION_COLUMNS + 1];
};

constexpr class_entry CLASS_TABLE[] = {
    {0x00, 0x00, 0x00, match_class, "Per Interface"},
    {0x01, 0x00, 0x00, match_class, "Audio"},
    {0x01, 0x01, 0x00, match_subclass, "Audio Control"},
    {0x01, 0x02, 0x00, match_subclass, "Audio Stream"},
    {0x01, 0x03, 0x00, match_subclass, "MIDI Stream"},
    {0x02, 0x00, 0x00, match_class, "Communications"},
    {0x02, 0x01, 0x00, match_subclass, "CDC Direct Ln"},
    {0x02, 0x02, 0x00, match_subclass, "CDC Modem"},
    {0x02, 0x02, 0x01, match_protocol, "Modem V.25ter"},
    {0x02, 0x02, 0x02, match_protocol, "Modem PCCA101"},
    {0x02, 0x02, 0x03, match_protocol, "Modem PCCA+Wk"},
    {0x02, 0x02, 0x04, match_protocol, "Modem GSM"},
    {0x02, 0x02, 0x05, match_protocol, "Modem 3G"},
    {0x02, 0x02, 0x06, match_protocol, "Modem CDMA"},
    {0x02, 0x02, 0xFE, match_protocol, "Modem Cmd Set"},
    {0x02, 0x02, 0xFF, match_protocol, "Modem Vendor"},
    {0x02, 0x03, 0x00, match_subclass, "CDC Telephone"},
    {0x02, 0x04, 0x00, match_subclass, "CDC Multi-Chan"},
    {0x02, 0x05, 0x00, match_subclass, "CDC CAPI"},
    {0x02, 0x06, 0x00, match_subclass, "CDC Ethernet"},
    {0x02, 0x07, 0x00, match_subclass, "CDC ATM"},
    {0x02, 0x08, 0x00, match_subclass, "CDC Handset"},
    {0x02, 0x09, 0x00, match_subclass, "CDC Device Mgt"},
    {0x02, 0x0A, 0x00, match_subclass, "CDC Mobile DL"},
    {0x02, 0x0B, 0x00, match_subclass, "CDC OBEX"},
    {0x02, 0x0C, 0x00, match_subclass, "CDC Eth Emul"},
    {0x02, 0x0C, 0x07, match_protocol, "CDC EEM"},
    {0x03, 0x00, 0x00, match_class, "HID"},
    {0x03, 0x00, 0x01, match_protocol, "HID Keyboard"},
    {0x03, 0x00, 0x02, match_protocol, "HID Mouse"},
    {0x03, 0x01, 0x00, match_subclass, "HID Boot"},
    {0x03, 0x01, 0x01, match_protocol, "HID Boot Keybd"},
    {0x03, 0x01, 0x02, match_protocol, "HID Boot Mouse"},
    {0x05, 0x00, 0x00, match_class, "Physical (PID)"},
    {0x06, 0x00, 0x00, match_class, "Imaging"},
    {0x06, 0x01, 0x00, match_subclass, "Still Image"},
    {0x06, 0x01, 0x01, match_protocol, "Still Img PTP"},
    {0x07, 0x00, 0x00, match_class, "Printer"},
    {0x07, 0x01, 0x01, match_protocol, "Printer Unidir"},
    {0x07, 0x01, 0x02, match_protocol, "Printer Bidir"},
    {0x07, 0x01, 0x03, match_protocol, "Printer 1284.4"},
    {0x07, 0x01, 0xFF, match_protocol, "Printer Vendor"},
    {0x08, 0x00, 0x00, match_class, "Mass Storage"},
    {0x08, 0x01, 0x00, match_subclass, "Storage RBC"},
    {0x08, 0x01, 0x00, match_protocol, "RBC CBI"},
    {0x08, 0x01, 0x01, match_protocol, "RBC CB"},
    {0x08, 0x01, 0x50, match_protocol, "RBC Bulk-Only"},
    {0x08, 0x02, 0x00, match_subclass, "Storage ATAPI"},
    {0x08, 0x03, 0x00, match_subclass, "Storage QIC157"},
    {0x08, 0x04, 0x00, match_subclass, "Floppy UFI"},
    {0x08, 0x04, 0x00, match_protocol, "UFI CBI"},
    {0x08, 0x04, 0x01, match_protocol, "UFI CB"},
    {0x08, 0x04, 0x50, match_protocol, "UFI Bulk-Only"},
    {0x08, 0x05, 0x00, match_subclass, "Storage 8070i"},
    {0x08, 0x06, 0x00, match_subclass, "Storage SCSI"},
    {0x08, 0x06, 0x00, match_protocol, "SCSI CBI"},
    {0x08, 0x06, 0x01, match_protocol, "SCSI CB"},
    {0x08, 0x06, 0x50, match_protocol, "SCSI Bulk-Only"},
    {0x09, 0x00, 0x00, match_class, "Hub"},
    {0x09, 0x00, 0x00, match_protocol, "Hub Full Speed"},
    {0x09, 0x00, 0x01, match_protocol, "Hub Single TT"},
    {0x09, 0x00, 0x02, match_protocol, "Hub Multi TT"},
    {0x0A, 0x00, 0x00, match_class, "CDC Data"},
    {0x0A, 0x00, 0x30, match_protocol, "CDC Data ISDN"},
    {0x0A, 0x00, 0x31, match_protocol, "CDC Data HDLC"},
    {0x0A, 0x00, 0x32, match_protocol, "CDC Data Trans"},
    {0x0A, 0x00, 0x50, match_protocol, "CDC Q.921M"},
    {0x0A, 0x00, 0x51, match_protocol, "CDC Q.921"},
    {0x0A, 0x00, 0x52, match_protocol, "CDC Q.921TM"},
    {0x0A, 0x00, 0x90, match_protocol, "CDC V.42bis"},
    {0x0A, 0x00, 0x91, match_protocol, "CDC Q.932"},
    {0x0A, 0x00, 0x92, match_protocol, "CDC V.120"},
    {0x0A, 0x00, 0x93, match_protocol, "CDC CAPI 2.0"},
    {0x0A, 0x00, 0xFD, match_protocol, "CDC Host Drv"},
    {0x0A, 0x00, 0xFE, match_protocol, "CDC PUF"},
    {0x0A, 0x00, 0xFF, match_protocol, "CDC Vendor"},
    {0x0B, 0x00, 0x00, match_class, "Chip/SmartCard"},
    {0x0D, 0x00, 0x00, match_class, "Content Sec."},
    {0x0E, 0x00, 0x00, match_class, "Video"},
    {0x0E, 0x01, 0x00, match_subclass, "Video Control"},
    {0x0E, 0x02, 0x00, match_subclass, "Video Stream"},
    {0x0E, 0x03, 0x00, match_subclass, "Video IF Coll."},
    {0x0F, 0x00, 0x00, match_class, "Healthcare"},
    {0x10, 0x00, 0x00, match_class, "Audio/Video"},
    {0x10, 0x01, 0x00, match_subclass, "AV Control"},
    {0x10, 0x02, 0x00, match_subclass, "AV Video Strm"},
    {0x10, 0x03, 0x00, match_subclass, "AV Audio Strm"},
    {0x11, 0x00, 0x00, match_class, "Billboard"},
    {0x12, 0x00, 0x00, match_class, "Type-C Bridge"},
    {0x13, 0x00, 0x00, match_class, "Bulk Display"},
    {0x14, 0x00, 0x00, match_class, "MCTCP"},
    {0x14, 0x00, 0x00, match_subclass, "MCTCP Mgmt"},
    {0x14, 0x00, 0x01, match_protocol, "MCTCP 1.x Mgmt"},
    {0x14, 0x00, 0x02, match_protocol, "MCTCP 2.x Mgmt"},
    {0x14, 0x01, 0x00, match_subclass, "MCTCP Host"},
    {0x14, 0x01, 0x01, match_protocol, "MCTCP 1.x Host"},
    {0x14, 0x01, 0x02, match_protocol, "MCTCP 2.x Host"},
    {0x3C, 0x00, 0x00, match_class, "I3C"},
    {0x58, 0x00, 0x00, match_class, "Xbox"},
    {0x58, 0x42, 0x00, match_subclass, "Xbox Gamepad"},
    {0xDC, 0x00, 0x00, match_class, "Diagnostic"},
    {0xDC, 0x01, 0x00, match_subclass, "Diag Reprogram"},
    {0xDC, 0x01, 0x01, match_protocol, "Diag USB2 Comp"},
    {0xE0, 0x00, 0x00, match_class, "Wireless"},
    {0xE0, 0x01, 0x00, match_subclass, "Wireless RF"},
    {0xE0, 0x01, 0x01, match_protocol, "Bluetooth"},
    {0xE0, 0x01, 0x02, match_protocol, "UWB Radio Ctrl"},
    {0xE0, 0x01, 0x03, match_protocol, "RNDIS"},
    {0xE0, 0x02, 0x00, match_subclass, "Wire Adapter"},
    {0xE0, 0x02, 0x01, match_protocol, "Host Wire Adpt"},
    {0xE0, 0x02, 0x02, match_protocol, "Dev Wire Adapt"},
    {0xE0, 0x02, 0x03, match_protocol, "DWA Isochron."},
    {0xEF, 0x00, 0x00, match_class, "Miscellaneous"},
    {0xEF, 0x01, 0x01, match_protocol, "ActiveSync"},
    {0xEF, 0x01, 0x02, match_protocol, "Palm Sync"},
    {0xEF, 0x02, 0x01, match_protocol, "IF Association"},
    {0xEF, 0x02, 0x02, match_protocol, "Wire Adapt MFP"},
    {0xEF, 0x03, 0x01, match_protocol, "Cable Assoc."},
    {0xEF, 0x05, 0x00, match_subclass, "USB3 Vision"},
    {0xFE, 0x00, 0x00, match_class, "App Specific"},
    {0xFE, 0x01, 0x00, match_subclass, "Firmware (DFU)"},
    {0xFE, 0x02, 0x00, match_subclass, "IrDA Bridge"},
    {0xFE, 0x03, 0x00, match_subclass, "Test & Measure"},
    {0xFE, 0x03, 0x01, match_protocol, "Test/Meas TMC"},
    {0xFE, 0x03, 0x02, match_protocol, "Test/Meas 488"},
    {0xFF, 0x00, 0x00, match_class, "Vendor Defined"},
};

// Every class has its class entry, so the most specific match always falls back to it.
constexpr bool every_class_has_its_entry() {
    for (const class_entry& e : CLASS_TABLE) {
        bool found = false;
        for (const class_entry& c : CLASS_TABLE)
            if (c.match == match_class && c.cls == e.cls) found = true;
        if (!found) return false;
    }
    return true;
}
static_assert(every_class_has_its_entry());

bool matches(const class_entry& e, usb_class_codes codes) {
    if (e.cls != codes.cls) return false;
    if (e.match >= match_subclass && e.subclass != codes.subclass) return false;
    if (e.match >= match_protocol && e.protocol != codes.protocol) return false;
    return true;
}

char hex_digit(uint8_t value) { return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10); }

}  // namespace

const char* describe_device(usb_class_codes device, usb_class_codes interface, char buffer[DESCRIPTION_COLUMNS + 1]) {
    bool defers = device.cls == CLASS_PER_INTERFACE || device.cls == CLASS_MISCELLANEOUS ||
                  device.cls == CLASS_VENDOR_SPECIFIC;
    usb_class_codes codes = defers ? interface : device;
    const class_entry* best = nullptr;
    for (const class_entry& e : CLASS_TABLE)
        if (matches(e, codes) && (best == nullptr || e.match > best->match)) best = &e;
    if (best != nullptr) return best->text;
    constexpr char UNKNOWN_CLASS[] = "Class ";
    uint16_t n = 0;
    for (; UNKNOWN_CLASS[n] != '\0'; ++n) buffer[n] = UNKNOWN_CLASS[n];
    buffer[n++] = hex_digit(static_cast<uint8_t>(codes.cls >> 4));
    buffer[n++] = hex_digit(static_cast<uint8_t>(codes.cls & 0x0F));
    buffer[n++] = 'h';
    buffer[n] = '\0';
    return buffer;
}
