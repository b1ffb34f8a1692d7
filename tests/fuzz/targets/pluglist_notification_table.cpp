// The notification table listing over any 2048 bytes the driver may copy, on every output path.
//
// Input: console kind (bit 3 a call-back address), LEXIDESK's return code, then the table
// bytes (the rest of the 2048 are zeros).
#include <cstring>

#include "frame/output.h"
#include "frame/stream.h"
#include "pluglist/lookups.h"
#include "pluglist/notification_table.h"
#include "pluglist/usb_driver.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_usb_driver.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {
constexpr uint16_t CALLBACK_SEGMENT = 0x0AF0;
constexpr uint16_t CALLBACK_OFFSET = 0x0010;
constexpr size_t KEY_COUNT = 400;
constexpr uint16_t ROW_COLUMNS = 77;

// Rows that the listing writes: one per entry whose notify segment is not 0.
size_t entries_in_use(const std::string& table) {
    size_t rows = 0;
    for (size_t entry = 0; entry < USB_NOTIFY_ENTRIES; ++entry) {
        size_t at = entry * sizeof(usb_notify_entry) + __builtin_offsetof(usb_notify_entry, notify_segment);
        uint8_t low = at < table.size() ? static_cast<uint8_t>(table[at]) : 0;
        uint8_t high = at + 1 < table.size() ? static_cast<uint8_t>(table[at + 1]) : 0;
        if (low | high) ++rows;
    }
    return rows;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t mode = in.byte();
    uint8_t child_code = in.byte();
    fuzz_start(mode & 7, fuzz_usb_reset);
    // The description child writes exactly its 14 columns.
    fake.children[LEXIDESK_NAME] = [child_code](const std::string&) { return child_code & 0x80 ? child_code : 0; };
    fake.program_path = "C:\\USB\\PLUGLIST.EXE";
    fuzz_give_keys("k", KEY_COUNT);
    fuzz_usb.table = in.bytes(USB_NOTIFY_TABLE_SIZE);
    fuzz_usb.answers = in.rest();
    if (mode & 8) callback_address = {CALLBACK_OFFSET, CALLBACK_SEGMENT};

    try {
        show_notification_table();
    } catch (const fake_exit& e) {
        fuzz_require(e.code == STALL_CODE, "the notification table ended the run");
    }
    stream_flush(1);
    size_t rows = entries_in_use(fuzz_usb.table);
    fuzz_require(fake.execs.size() == rows, "not one description lookup per entry in use",
                 std::to_string(fake.execs.size()) + " lookups, " + std::to_string(rows) + " entries");
    if (mode & 8) {
        // Every row reaches the call-back as pieces of at most the line buffer's 85 characters.
        for (const auto& piece : fake.callback_pieces)
            fuzz_require(!piece.empty() && piece.size() < LINE_BUFFER_SIZE, "a call-back piece of a bad size",
                         fuzz_show(piece));
    } else if ((mode & 7) == 1) {
        // In a file the title, the heading and the rows stand in fixed columns.
        const std::string& out = fake.out();
        size_t line_start = 0;
        while (line_start < out.size()) {
            size_t end = out.find("\r\n", line_start);
            if (end == std::string::npos) end = out.size();
            fuzz_require(end - line_start <= ROW_COLUMNS, "a listing line wider than 77 columns",
                         fuzz_show(out.substr(line_start, end - line_start)));
            line_start = end + 2;
        }
    }
    fuzz_lift_guards();
    return 0;
}
