// The notification table: heading, rows of the entries in use, the "No Entries" line.
#include "pluglist/notification_table.h"

#include <cstring>

#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/fake_usb_driver.h"
#include "tests/unit/pluglist/pluglist_test_support.h"

namespace {
// These tests show the notification table from a fake USB driver and compare the whole report, the
// request sent to the driver and the lookups made for the rows. A test puts raw table bytes into
// the fake, calls show_notification_table, and reads the report. The expected text starts with
// this heading and ends with an empty line; between them stand the rows of the entries in use or
// the line that says there are none. The texts go through cp437 because the report holds one byte
// for each box character.
const std::string HEAD = cp437(
    "\n"
    "                        NEW DEVICE NOTIFICATION TABLE                        \n"
    "═════════════════════════════════════════════════════════════════════════════\n"
    "\n"
    "       ══DEVICE═══  ═INTERFACE═                                         USER \n"
    "           Sub Pro      Sub Pro                 VENDR PROD    NOTIFY    PACKT\n"
    "Handl  Cls Cls col  Cls Cls col  DEVICE TYPE     ID    ID     ADDRESS    ID  \n"
    "═════  ═══ ═══ ═══  ═══ ═══ ═══ ══════════════  ═════ ═════  ══════════ ═════\n");
const std::string NO_ENTRIES =
    cp437("#───#  #─# #─# #─#  #─# #─# #─#   No Entries    #───# #───#  #────────# #───#\n");

// Builds the table as the driver would fill it. The handle is not stored in an entry but is its
// index, so an entry is copied to handle times the entry size, and the slots not named stay zero,
// which means unused. A handle past the end of the table would write outside the string.
std::string table_with(std::initializer_list<std::pair<uint16_t, usb_notify_entry>> entries) {
    std::string bytes(USB_NOTIFY_TABLE_SIZE, '\0');
    for (const auto& [handle, entry] : entries)
        std::memcpy(&bytes[handle * sizeof(usb_notify_entry)], &entry, sizeof entry);
    return bytes;
}

class NotificationTable : public pluglist_test {};

TEST_F(NotificationTable, DriverThatFillsNothingShowsNoEntries) {
    usb.table.clear();  // the buffer keeps whatever was on the stack unless PLUGLIST clears it
    show_notification_table();
    // The fake looks at the buffer when the request arrives, so this checks that it was cleared
    // before the call and not after it.
    EXPECT_TRUE(usb.table_buffer_was_clear);
    EXPECT_EQ(report(), HEAD + NO_ENTRIES + "\n");
}

// One request fetches the table for all hosts at once; host FFh stands for all of them.
TEST_F(NotificationTable, RequestNamesAllHostsAndA2048ByteBuffer) {
    show_notification_table();
    ASSERT_EQ(usb.calls.size(), 1u);
    EXPECT_EQ(usb.calls[0].function, USB_FN_NOTIFY_TABLE);
    EXPECT_EQ(usb.calls[0].host, 0xFF);
    EXPECT_EQ(usb.calls[0].buffer_length, 2048);
    EXPECT_EQ(usb.calls[0].buffer_segment, 0x1234);
}

TEST_F(NotificationTable, EntriesInUseKeepTheirHandlesAndEveryColumn) {
    // The fields in order are vendor, product, the three device codes, the three interface codes,
    // the user packet id, then offset and segment of the address: 0x0100, 0x1A2B is shown as
    // 1A2B:0100h.
    usb_notify_entry first{0x046D, 0xC00E, 0, 0, 0, 3, 1, 2, 0x0007, 0x0100, 0x1A2B};
    // All fields are set except the last, the segment of the address, and the entry must not be
    // listed. The entry with handle 127 has offset 0 but segment 1 and is listed, so a zero offset
    // does not make an entry unused.
    usb_notify_entry unused{0xFFFF, 0xFFFF, 9, 9, 9, 9, 9, 9, 0xFFFF, 0xFFFF, 0x0000};
    usb_notify_entry last{0x0001, 0x0002, 255, 254, 253, 8, 6, 80, 0xBEEF, 0x0000, 0x0001};
    // The gaps between 0, 5 and 127 check that a row shows the index in the table and not a
    // running number.
    usb.table = table_with({{0, first}, {5, unused}, {127, last}});
    show_notification_table();
    // The device type comes from the child and has 14 columns, so "255,254,253,8,6,80" is cut to
    // "255,254,253,8,".
    EXPECT_EQ(report(), HEAD +
                            //         1         2         3         4         5         6         7
                            //123456789012345678901234567890123456789012345678901234567890123456789012345678
                            "    0    0   0   0    3   1   2 0,0,0,3,1,2     046Dh C00Eh  1A2B:0100h 0007h\n"
                            "  127  255 254 253    8   6  80 255,254,253,8,  0001h 0002h  0001:0000h BEEFh\n"
                            "\n");
    // Only listed entries start a lookup; the skipped entry 5 must not cost one.
    EXPECT_EQ(lookup_arguments(), (std::vector<std::string>{"DeviceDescription 0 0 0 3 1 2",
                                                            "DeviceDescription 255 254 253 8 6 80"}));
}
}  // namespace
