// The New Device Notification Table: fetched with function 229 and listed one row per entry in use.
#include "pluglist/notification_table.h"

#include "frame/output.h"
#include "pluglist/box_text.h"
#include "pluglist/lookups.h"
#include "pluglist/packed_text.h"
#include "pluglist/row_writer.h"
#include "pluglist/usb_driver.h"

namespace {
// The title and the table heading, readable here, packed in the program (packed_text.h).
constexpr char TITLE_TEXT[] = "                        NEW DEVICE NOTIFICATION TABLE                        \n";
constexpr auto TITLE = pack_text<packed_size(TITLE_TEXT)>(TITLE_TEXT);
constexpr box_text HEADING_TEXT{
    "       ==DEVICE===  =INTERFACE=                                         USER \n"
    "           Sub Pro      Sub Pro                 VENDR PROD    NOTIFY    PACKT\n"
    "Handl  Cls Cls col  Cls Cls col  DEVICE TYPE     ID    ID     ADDRESS    ID  \n"
    "=====  === === ===  === === === ==============  ===== =====  ========== =====\n"};
constexpr auto HEADING = pack_text<packed_size(HEADING_TEXT.text)>(HEADING_TEXT.text);
constexpr box_text NO_ENTRIES{
    "#---#  #-# #-# #-#  #-# #-# #-#   No Entries    #---# #---#  #--------# #---#\n"};

void write_entry(uint16_t handle, const usb_notify_entry& entry) {
    write_row("%5d%5d%4d%4d%5d%4d%4d ", handle, entry.device_class, entry.device_subclass,
              entry.device_protocol, entry.interface_class, entry.interface_subclass,
              entry.interface_protocol);
    lookup_device_description(entry.device_class, entry.device_subclass, entry.device_protocol,
                              entry.interface_class, entry.interface_subclass, entry.interface_protocol);
    write_row("%2H%1H%2X:%0H%1H\n", entry.vendor, entry.product, entry.notify_segment,
              entry.notify_offset, entry.packet_id);
}
}  // namespace

void show_notification_table() {
    write_line_end();
    write_packed(TITLE.bytes);
    write_chars(BOX_DOUBLE, 77);
    write_newlines(2);
    write_packed(HEADING.bytes);

    // Lives only for this call. Cleared first, so a driver that fills nothing shows no entries.
    usb_notify_entry table[USB_NOTIFY_ENTRIES];
    fill_zero(table, sizeof table);
    usb_driver_notify_table(table);

    int16_t listed = 0;
    for (uint16_t handle = 0; handle < USB_NOTIFY_ENTRIES; ++handle) {
        if (table[handle].notify_segment == 0) continue;
        write_entry(handle, table[handle]);
        listed = 1;
    }
    if (!listed) write_text(NO_ENTRIES.text);
    write_line_end();
}
