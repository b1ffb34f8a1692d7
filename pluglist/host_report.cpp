// The host report: header and table heading of a host, then one row per device and interface.
#include "pluglist/host_report.h"

#include "frame/output.h"
#include "pluglist/box_text.h"
#include "pluglist/lookups.h"
#include "pluglist/usb_driver.h"

namespace {
constexpr uint16_t HOST_TYPE_MASK = 0x000F;      // function 2, BX
constexpr uint16_t HOST_BUS_PCI = 0x0010;
constexpr uint16_t DEVICE_ENUMERATING = 0x8000;  // function 67, BX
constexpr uint16_t DEVICE_FLAG_T = 0x0800;
constexpr uint16_t DEVICE_FLAG_R = 0x0400;
constexpr uint16_t DEVICE_FLAG_SMALL_R = 0x0200;
constexpr uint16_t DEVICE_RESET_FAILED = 0x0100;
constexpr uint16_t DEVICE_LOW_SPEED = 0x0001;    // function 65, DX
constexpr uint8_t NO_HUB = 0xFF;                 // function 33, BL
constexpr uint16_t POWER_FLAG_S = 0x0001;        // function 49, CX
constexpr uint16_t INTERFACE_FLAG_STAR = 0x0100; // function 113, CX
constexpr uint16_t INTERFACE_FLAG_Y = 0x0200;
constexpr uint16_t LAST_INTERFACE = 255;
constexpr uint16_t LAST_ALTERNATE_SETTING = 255;
constexpr uint16_t FIRST_ROW_INDENT = 2;
constexpr uint16_t LATER_ROW_INDENT = 47;        // under the interface columns

constexpr box_text<81> HEADING[] = {
    "                DEVICES                                   INTERFACES           \n",
    "=============================================  ================================\n",
    "                           L                C  I A                O            \n",
    "ADRS                       o         P      o  n l                w            \n",
    "====   (hex)               S         o BUS  n  t t                n            \n",
    "Test VEND PROD     Sub Pro p USB HUB r POWR f  f I                e     Sub Pro\n",
    "RWak  ID   ID  Cls Cls col d VER ADR t (mA) g  c n  DESCRIPTION   d Cls Cls col\n",
    "==== ==== ==== === === === = === === = ==== =  = = ============== = === === ===\n",
};
constexpr box_text SEPARATOR_DEVICE{"---- ---- ---- --- --- --- - --- --- - ---- -"};
constexpr box_text SEPARATOR_INTERFACE{"  - - -------------- - --- --- ---\n"};

const char* const HOST_TYPES[] = {"Unkn", "UHCI", "OHCI", "EHCI"};

uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word); }
uint8_t high_byte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

// A class, subclass and protocol triple from BL, BH and CL, each in 4 columns.
void write_class_codes(uint16_t bx, uint16_t cx) {
    write_decimal(low_byte(bx), 4);
    write_decimal(high_byte(bx), 4);
    write_decimal(low_byte(cx), 4);
}

// Host and address stay in the request block for the calls that follow about the same device.
usb_result call_for_device(uint8_t function, uint8_t host_index, uint8_t address) {
    usb_request_block.function = function;
    usb_request_block.host_index = host_index;
    usb_request_block.device_address = address;
    return usb_driver_call();
}

void write_missing_host(uint8_t host_index) {
    uint16_t rule = host_index >= 10 ? 30 : 29;
    write_newlines(1);
    write_chars(BOX_DOUBLE, rule);
    write_newlines(1);
    write_text("Host Index ");
    write_decimal(host_index, 1);
    write_text(" does not exist!!");
    write_newlines(1);
    write_chars(BOX_DOUBLE, rule);
    write_newlines(1);
}

void write_host_lines(uint8_t host_index, const usb_result& info) {
    uint16_t type = info.bx & HOST_TYPE_MASK;
    write_text(" Host Index: ");
    write_decimal(host_index, 2);
    write_text("  Host Type: ");
    write_text(type < sizeof HOST_TYPES / sizeof HOST_TYPES[0] ? HOST_TYPES[type] : HOST_TYPES[0]);
    write_text("  Bus Type: ");
    write_text(info.bx & HOST_BUS_PCI ? "PCI " : "Unkn");
    write_text("  IRQ#: ");
    write_decimal(low_byte(info.cx), 2);
    write_text("  Root Hub Ports: ");
    write_decimal(high_byte(info.cx), 1);
    write_newlines(1);

    usb_request_block.function = USB_FN_HOST_PCI_IDS;
    usb_result ids = usb_driver_call();
    write_text(" Vendor:");
    write_hex_word(ids.bx, 1, 'h');
    write_text(" = ");
    lookup_pci_vendor(ids.bx);
    write_text("   Product:");
    write_hex_word(ids.cx, 1, 'h');
    write_newlines(1);
}

const char* flag_column(uint16_t status) {
    if (status & DEVICE_FLAG_T) return "T";
    if (status & DEVICE_FLAG_R) return "R";
    if (status & DEVICE_FLAG_SMALL_R) return "r";
    return " ";
}

// Columns 3-44 of a device line; gives the codes that the interface rows need.
device_codes write_device_columns(uint8_t host_index, uint8_t address, const usb_result& status,
                                  uint16_t* vendor_id) {
    device_codes device{};
    if (status.bx & DEVICE_RESET_FAILED) {
        device.error_stage = low_byte(status.cx);
        device.error_code = status.dx;
    }
    write_text(flag_column(status.bx));

    usb_result ids = call_for_device(USB_FN_DEVICE_IDS, host_index, address);
    *vendor_id = ids.bx;
    write_hex_word(ids.bx, 1, 0);
    write_hex_word(ids.cx, 1, 0);

    usb_result classes = call_for_device(USB_FN_CLASS_CODES, host_index, address);
    device.device_class = low_byte(classes.bx);
    device.device_subclass = high_byte(classes.bx);
    device.device_protocol = low_byte(classes.cx);
    write_class_codes(classes.bx, classes.cx);
    write_text(classes.dx & DEVICE_LOW_SPEED ? " Y" : " .");
    write_decimal(classes.cx >> 12, 2);
    write_text(".");
    write_decimal((classes.cx >> 8) & 0xF, 1);

    usb_result hub = call_for_device(USB_FN_HUB_PORT, host_index, address);
    if (low_byte(hub.bx) == NO_HUB) {
        write_text(" ... .");
    } else {
        write_decimal(low_byte(hub.bx), 4);
        write_decimal(high_byte(hub.bx), 2);
    }

    usb_result power = call_for_device(USB_FN_POWER, host_index, address);
    write_text(power.cx & POWER_FLAG_S ? " s" : "  ");
    write_decimal(static_cast<int16_t>(power.bx), 3);

    write_decimal(low_byte(status.bx), 2);
    return device;
}
}  // namespace

int show_host(uint8_t host_index, int report_missing) {
    usb_request_block.function = USB_FN_HOST_INFO;
    usb_request_block.host_index = host_index;
    usb_result info = usb_driver_call();
    if (info.ax != 0) {
        if (report_missing) write_missing_host(host_index);
        return 0;
    }
    write_newlines(1);
    write_chars(' ', 31);
    write_text("DEVICE ADDRESSES");
    write_newlines(1);
    write_chars(BOX_DOUBLE, 79);
    write_newlines(1);
    write_host_lines(host_index, info);
    write_chars(BOX_DOUBLE, 79);
    write_newlines(1);
    for (const auto& line : HEADING) write_text(line.text);
    for (uint16_t address = FIRST_DEVICE_ADDRESS; address <= LAST_DEVICE_ADDRESS; ++address)
        show_device(host_index, static_cast<uint8_t>(address));
    write_newlines(1);
    return 1;
}

void write_device_separator() {
    write_text(SEPARATOR_DEVICE.text);
    write_text(SEPARATOR_INTERFACE.text);
}

void show_device(uint8_t host_index, uint8_t address) {
    usb_result status = call_for_device(USB_FN_DEVICE_STATUS, host_index, address);
    if (status.ax != 0) return;
    if (address > FIRST_DEVICE_ADDRESS) write_device_separator();
    write_decimal(address, 3);
    if (status.bx & DEVICE_ENUMERATING) {
        write_text("  .... .... ... ... ... . ... ... . .... .");
        write_text("  . . Enumerating    . ... ... ...");
        write_newlines(1);
        return;
    }
    uint16_t vendor_id = 0;
    device_codes device = write_device_columns(host_index, address, status, &vendor_id);
    show_interface(host_index, address, 0, 0, device, FIRST_ROW_INDENT);

    write_chars(' ', 5);
    if (device.error_stage != 0) {
        show_reset_error(device.error_stage, device.error_code);
        write_newlines(1);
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
    if (indent == FIRST_ROW_INDENT) write_newlines(1);
}

int show_interface(uint8_t host_index, uint8_t address, uint8_t interface_number,
                   uint8_t alternate_setting, const device_codes& device, uint16_t indent) {
    usb_request_block.function = USB_FN_INTERFACE_INFO;
    usb_request_block.host_index = host_index;
    usb_request_block.device_address = address;
    usb_request_block.interface_number = interface_number;
    usb_request_block.alternate_setting = alternate_setting;
    usb_result info = usb_driver_call();
    if (info.ax != 0) return 0;

    write_chars(' ', indent);
    if (alternate_setting == 0)
        write_decimal(interface_number, 1);
    else
        write_chars(' ', 1);
    write_decimal(alternate_setting, 2);
    write_text(info.cx & INTERFACE_FLAG_STAR ? "*" : " ");
    if (address == FIRST_DEVICE_ADDRESS) {
        write_text("Root Hub      ");
    } else if (device.error_stage != 0) {
        write_text("Bad!");
        write_decimal(device.error_stage, 4);
        write_hex_word(device.error_code, 1, 'h');
    } else {
        lookup_device_description(device.device_class, device.device_subclass, device.device_protocol,
                                  low_byte(info.bx), high_byte(info.bx), low_byte(info.cx));
    }
    write_text(info.cx & INTERFACE_FLAG_Y ? " Y" : " .");
    write_class_codes(info.bx, info.cx);
    write_newlines(1);
    return 1;
}
