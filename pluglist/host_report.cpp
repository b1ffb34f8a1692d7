// The host report: header and table heading of a host, then one row per device and interface.
#include "pluglist/host_report.h"

#include "frame/output.h"
#include "pluglist/box_text.h"
#include "pluglist/lookups.h"
#include "pluglist/packed_text.h"
#include "pluglist/row_writer.h"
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

// The controller types by number, each name four characters and its NUL: no table of pointers.
constexpr char HOST_TYPES[] = "Unkn\0UHCI\0OHCI\0EHCI";
constexpr uint16_t HOST_TYPE_COUNT = 4;
constexpr uint16_t HOST_TYPE_STRIDE = 5;
static_assert(sizeof HOST_TYPES == HOST_TYPE_COUNT * HOST_TYPE_STRIDE);

// A rule of double lines and the line end behind it.
void write_double_rule(uint16_t length) {
    write_chars(BOX_DOUBLE, length);
    write_line_end();
}

void write_missing_host(uint8_t host_index) {
    uint16_t rule = host_index >= 10 ? 30 : 29;
    write_line_end();
    write_double_rule(rule);
    write_row("Host Index %1d does not exist!!\n", host_index);
    write_double_rule(rule);
}

void write_host_lines(uint8_t host_index, const usb_host_info& info) {
    write_row(" Host Index: %2d  Host Type: %s  Bus Type: %s  IRQ#: %2d  Root Hub Ports: %1d\n", host_index,
              HOST_TYPES + (info.type < HOST_TYPE_COUNT ? info.type * HOST_TYPE_STRIDE : 0),
              info.pci ? "PCI " : "Unkn", info.irq, info.root_ports);

    usb_host_pci_ids ids = usb_driver_host_pci_ids(host_index);
    write_row(" Vendor:%1H = ", ids.pci_vendor);
    lookup_pci_vendor(ids.pci_vendor);
    write_row("   Product:%1H\n", ids.pci_device);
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
    write_row("%1X%1X", ids.vendor, ids.product);

    usb_device_class device_class = usb_driver_device_class(host_index, address);
    device.codes = device_class.codes;
    const usb_class_codes& codes = device_class.codes;
    write_row("%4d%4d%4d%s%2d.%1d", codes.cls, codes.subclass, codes.protocol,
              device_class.low_speed ? " Y" : " .", device_class.usb_major, device_class.usb_minor);

    usb_device_hub hub = usb_driver_device_hub(host_index, address);
    if (hub.hub_address == USB_NO_HUB)
        write_text(" ... .");
    else
        write_row("%4d%2d", hub.hub_address, hub.hub_port);

    usb_device_power power = usb_driver_device_power(host_index, address);
    // A driver's value from 32768 up is shown as it reads as a signed word.
    write_row("%s%3d%2d", power.power_flag ? " s" : "  ", static_cast<int16_t>(power.power_ma),
              status.configuration);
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
    write_row("DEVICE ADDRESSES\n");
    write_double_rule(79);
    write_host_lines(host_index, info);
    write_double_rule(79);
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
    // Interface 0 (its setting 0 ended the device's line) is asked for every setting from 1; a
    // later interface for its settings up to the first one missing. One loop, so that one call
    // site asks for them all.
    uint16_t indent = FIRST_ROW_INDENT;
    for (uint16_t number = 0; number <= LAST_INTERFACE; ++number) {
        uint16_t setting = number == 0 ? 1 : 0;
        for (; setting <= LAST_ALTERNATE_SETTING; ++setting) {
            if (show_interface(host_index, address, static_cast<uint8_t>(number),
                               static_cast<uint8_t>(setting), device, indent))
                indent = LATER_ROW_INDENT;
            else if (number != 0)
                break;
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
    write_row("%2d%s", alternate_setting, info.active ? "*" : " ");
    if (address == FIRST_DEVICE_ADDRESS) {
        write_text("Root Hub      ");
    } else if (device.error_stage != 0) {
        write_row("Bad!%4d%1H", device.error_stage, device.error_code);
    } else {
        lookup_device_description(device.codes.cls, device.codes.subclass, device.codes.protocol,
                                  info.codes.cls, info.codes.subclass, info.codes.protocol);
    }
    write_row("%s%4d%4d%4d\n", info.owned ? " Y" : " .", info.codes.cls, info.codes.subclass,
              info.codes.protocol);
    return 1;
}
