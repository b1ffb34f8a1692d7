// The host report: header and table heading of a host, then one row per device and interface.
#include "pluglist/host_report.h"

#include "frame/output.h"
#include "pluglist/box_text.h"
#include "pluglist/lookups.h"
#include "pluglist/packed_text.h"
#include "pluglist/usb_driver.h"

namespace {
constexpr uint16_t LAST_INTERFACE = 255;
constexpr uint16_t LAST_ALTERNATE_SETTING = 255;
constexpr uint16_t FIRST_ROW_INDENT = 2;
constexpr uint16_t LATER_ROW_INDENT = 47;        // under the interface columns

// The table heading, readable here, packed in the program (packed_text.h).
constexpr box_text HEADING_TEXT{
    "                DEVICES                                   INTERFACES           \n"
    "=============================================  ================================\n"
    "                           L                C  I A                O            \n"
    "ADRS                       o         P      o  n l                w            \n"
    "====   (hex)               S         o BUS  n  t t                n            \n"
    "Test VEND PROD     Sub Pro p USB HUB r POWR f  f I                e     Sub Pro\n"
    "RWak  ID   ID  Cls Cls col d VER ADR t (mA) g  c n  DESCRIPTION   d Cls Cls col\n"
    "==== ==== ==== === === === = === === = ==== =  = = ============== = === === ===\n"};
constexpr auto HEADING = pack_text<packed_size(HEADING_TEXT.text)>(HEADING_TEXT.text);
constexpr box_text SEPARATOR_DEVICE{"---- ---- ---- --- --- --- - --- --- - ---- -"};
constexpr box_text SEPARATOR_INTERFACE{"  - - -------------- - --- --- ---\n"};

const char* const HOST_TYPES[] = {"Unkn", "UHCI", "OHCI", "EHCI"};

// A class, subclass and protocol triple, each in 4 columns.
void write_class_codes(const usb_class_codes& codes) {
    write_decimal(codes.cls, 4);
    write_decimal(codes.subclass, 4);
    write_decimal(codes.protocol, 4);
}

void write_missing_host(uint8_t host_index) {
    uint16_t rule = host_index >= 10 ? 30 : 29;
    write_line_end();
    write_chars(BOX_DOUBLE, rule);
    write_line_end();
    write_text("Host Index ");
    write_decimal(host_index, 1);
    write_text(" does not exist!!");
    write_line_end();
    write_chars(BOX_DOUBLE, rule);
    write_line_end();
}

void write_host_lines(uint8_t host_index, const usb_host_info& info) {
    write_text(" Host Index: ");
    write_decimal(host_index, 2);
    write_text("  Host Type: ");
    write_text(info.type < sizeof HOST_TYPES / sizeof HOST_TYPES[0] ? HOST_TYPES[info.type] : HOST_TYPES[0]);
    write_text("  Bus Type: ");
    write_text(info.pci ? "PCI " : "Unkn");
    write_text("  IRQ#: ");
    write_decimal(info.irq, 2);
    write_text("  Root Hub Ports: ");
    write_decimal(info.root_ports, 1);
    write_line_end();

    usb_host_pci_ids ids = usb_driver_host_pci_ids(host_index);
    write_text(" Vendor:");
    write_hex_word(ids.pci_vendor, 1, 'h');
    write_text(" = ");
    lookup_pci_vendor(ids.pci_vendor);
    write_text("   Product:");
    write_hex_word(ids.pci_device, 1, 'h');
    write_line_end();
}

const char* flag_column(const usb_device_status& status) {
    if (status.test_mode) return "T";
    if (status.wakeup_enabled) return "R";
    if (status.wakeup_capable) return "r";
    return " ";
}

// Columns 3-44 of a device line; gives the codes that the interface rows need.
device_codes write_device_columns(uint8_t host_index, uint8_t address, const usb_device_status& status,
                                  uint16_t* vendor_id) {
    device_codes device{};
    if (status.reset_failed) {
        device.error_stage = status.error_stage;
        device.error_code = status.error_code;
    }
    write_text(flag_column(status));

    usb_device_ids ids = usb_driver_device_ids(host_index, address);
    *vendor_id = ids.vendor;
    write_hex_word(ids.vendor, 1, 0);
    write_hex_word(ids.product, 1, 0);

    usb_device_class device_class = usb_driver_device_class(host_index, address);
    device.codes = device_class.codes;
    write_class_codes(device_class.codes);
    write_text(device_class.low_speed ? " Y" : " .");
    write_decimal(device_class.usb_major, 2);
    write_text(".");
    write_decimal(device_class.usb_minor, 1);

    usb_device_hub hub = usb_driver_device_hub(host_index, address);
    if (hub.hub_address == USB_NO_HUB) {
        write_text(" ... .");
    } else {
        write_decimal(hub.hub_address, 4);
        write_decimal(hub.hub_port, 2);
    }

    usb_device_power power = usb_driver_device_power(host_index, address);
    write_text(power.power_flag ? " s" : "  ");
    // A driver's value from 32768 up is shown as it reads as a signed word.
    write_decimal(static_cast<int16_t>(power.power_ma), 3);

    write_decimal(status.configuration, 2);
    return device;
}
}  // namespace

int16_t show_host(uint8_t host_index, int16_t report_missing) {
    usb_host_info info;
    if (!usb_driver_host_info(host_index, &info)) {
        if (report_missing) write_missing_host(host_index);
        return 0;
    }
    write_line_end();
    write_chars(' ', 31);
    write_text("DEVICE ADDRESSES");
    write_line_end();
    write_chars(BOX_DOUBLE, 79);
    write_line_end();
    write_host_lines(host_index, info);
    write_chars(BOX_DOUBLE, 79);
    write_line_end();
    write_packed(HEADING.bytes);
    for (uint16_t address = FIRST_DEVICE_ADDRESS; address <= LAST_DEVICE_ADDRESS; ++address)
        show_device(host_index, static_cast<uint8_t>(address));
    write_line_end();
    return 1;
}

void write_device_separator() {
    write_text(SEPARATOR_DEVICE.text);
    write_text(SEPARATOR_INTERFACE.text);
}

void show_device(uint8_t host_index, uint8_t address) {
    usb_device_status status;
    if (!usb_driver_device_status(host_index, address, &status)) return;
    if (address > FIRST_DEVICE_ADDRESS) write_device_separator();
    write_decimal(address, 3);
    if (status.enumerating) {
        write_text("  .... .... ... ... ... . ... ... . .... .");
        write_text("  . . Enumerating    . ... ... ...");
        write_line_end();
        return;
    }
    uint16_t vendor_id = 0;
    device_codes device = write_device_columns(host_index, address, status, &vendor_id);
    show_interface(host_index, address, 0, 0, device, FIRST_ROW_INDENT);

    write_chars(' ', 5);
    if (device.error_stage != 0) {
        show_reset_error(device.error_stage, device.error_code);
        write_line_end();
        return;
    }
    if (address == FIRST_DEVICE_ADDRESS)
        lookup_pci_vendor(vendor_id);
    else
        lookup_usb_vendor(vendor_id);

    // The first further row continues the vendor line; later ones stand under the interface columns.
    uint16_t indent = FIRST_ROW_INDENT;
    for (uint16_t setting = 1; setting <= LAST_ALTERNATE_SETTING; ++setting)
        if (show_interface(host_index, address, 0, static_cast<uint8_t>(setting), device, indent))
            indent = LATER_ROW_INDENT;
    for (uint16_t number = 1; number <= LAST_INTERFACE; ++number) {
        uint16_t setting = 0;
        while (setting <= LAST_ALTERNATE_SETTING &&
               show_interface(host_index, address, static_cast<uint8_t>(number),
                              static_cast<uint8_t>(setting), device, indent)) {
            indent = LATER_ROW_INDENT;
            ++setting;
        }
        if (setting == 0) break;  // no setting 0: the interface does not exist, nor any after it
    }
    if (indent == FIRST_ROW_INDENT) write_line_end();
}

int16_t show_interface(uint8_t host_index, uint8_t address, uint8_t interface_number,
                   uint8_t alternate_setting, const device_codes& device, uint16_t indent) {
    usb_interface_info info;
    if (!usb_driver_interface(host_index, address, interface_number, alternate_setting, &info)) return 0;

    write_chars(' ', indent);
    if (alternate_setting == 0)
        write_decimal(interface_number, 1);
    else
        write_chars(' ', 1);
    write_decimal(alternate_setting, 2);
    write_text(info.active ? "*" : " ");
    if (address == FIRST_DEVICE_ADDRESS) {
        write_text("Root Hub      ");
    } else if (device.error_stage != 0) {
        write_text("Bad!");
        write_decimal(device.error_stage, 4);
        write_hex_word(device.error_code, 1, 'h');
    } else {
        lookup_device_description(device.codes.cls, device.codes.subclass, device.codes.protocol,
                                  info.codes.cls, info.codes.subclass, info.codes.protocol);
    }
    write_text(info.owned ? " Y" : " .");
    write_class_codes(info.codes);
    write_line_end();
    return 1;
}
