// An Epson-like printer in remote mode: takes each write whole, accepts the exit-packet-mode
// sequence and the IQ, ST and RS remote-mode frames byte for byte, and queues their replies.
#include "standins/printer_ports.h"

#include "frame/platform/machine.h"
#include "resident/resident.h"
#include "standins/resident.h"

namespace {

// The 31-byte exit-packet-mode sequence: 01 "@" 00 00 00, ESC 01 "@EJL 1284.4" LF "@EJL" and five
// blanks, LF, ESC "@".
RESIDENT_CONST const uint8_t EXIT_PACKET_MODE[] = {0x01, '@', 0x00, 0x00, 0x00, 0x1B, 0x01, '@', 'E', 'J', 'L', ' ', '1', '2', '8', '4',
                                    '.', '4', 0x0A, '@', 'E', 'J', 'L', ' ', ' ', ' ', ' ', ' ', 0x0A, 0x1B, '@'};
// Every remote-mode frame: ESC "@", ESC "(R" with length 8 and 00 "REMOTE1", one command, then
// 1B 00 00 00, three times 1B 00, and ESC "@".
RESIDENT_CONST const uint8_t FRAME_HEAD[] = {0x1B, '@', 0x1B, '(', 'R', 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
RESIDENT_CONST const uint8_t FRAME_TAIL[] = {0x1B, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, '@'};
constexpr uint16_t COMMAND_MAX = 6;
constexpr uint16_t WRITE_MAX = sizeof FRAME_HEAD + COMMAND_MAX + sizeof FRAME_TAIL;

// A command: two letters, its parameter length (low byte first) and its parameters.
struct remote_command {
    uint8_t bytes[COMMAND_MAX];
    uint8_t length;
};
// In the order of the reply slots: IQ, ST, RS.
RESIDENT_CONST const remote_command COMMANDS[reply_slots] = {
    {{'I', 'Q', 0x01, 0x00, 0x01}, 5},
    {{'S', 'T', 0x02, 0x00, 0x00, 0x01}, 6},
    {{'R', 'S', 0x01, 0x00, 0x01}, 5},
};

constexpr uint8_t VERDICT_REJECTED = 0xFF;
constexpr uint8_t VERDICT_EXIT_PACKET_MODE = 0xFE;

// Replies waiting to be read: where each one's bytes still to come begin in the description.
constexpr uint8_t PENDING_MAX = 4;
struct pending_reply {
    uint16_t at;
    uint16_t left;
};

constexpr uint8_t STATE_PACKET_MODE_LEFT = 0x01;   // the exit-packet-mode sequence came since the start or reset
constexpr uint8_t STATE_RESET_SEEN = 0x02;

// Zero at load: a printer starts as the machine file describes it.
struct printer_state {
    uint8_t flags;
    uint8_t count;
    pending_reply pending[PENDING_MAX];
};
RESIDENT_BSS printer_state states[XPS_PORT_COUNT];

// Scratch: filled by every write.
RESIDENT_SCRATCH uint8_t written[WRITE_MAX];

RESIDENT_CODE bool same(const uint8_t* a, const uint8_t* b, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Which sequence `written` holds, whole and alone.
RESIDENT_CODE uint8_t judge(uint16_t length) {
    if (length == sizeof EXIT_PACKET_MODE && same(written, EXIT_PACKET_MODE, length)) return VERDICT_EXIT_PACKET_MODE;
    if (!same(written, FRAME_HEAD, sizeof FRAME_HEAD)) return VERDICT_REJECTED;
    for (uint8_t slot = 0; slot < reply_slots; ++slot) {
        const remote_command& c = COMMANDS[slot];
        if (length == sizeof FRAME_HEAD + c.length + sizeof FRAME_TAIL &&
            same(written + sizeof FRAME_HEAD, c.bytes, c.length) &&
            same(written + sizeof FRAME_HEAD + c.length, FRAME_TAIL, sizeof FRAME_TAIL)) {
            return slot;
        }
    }
    return VERDICT_REJECTED;
}

RESIDENT_CODE void queue_reply(printer_state& s, uint16_t reply) {
    if (reply == 0 || s.count == PENDING_MAX) return;
    const auto* text = description_at<counted_string>(reply);
    if (text->count == 0) return;   // an answer of no bytes leaves nothing to read
    s.pending[s.count].at = static_cast<uint16_t>(reply + sizeof text->count);
    s.pending[s.count].left = text->count;
    ++s.count;
}

}  // namespace

RESIDENT_CODE void epson_receive(uint16_t port, const attached_record& d, seg_off data, uint16_t length) {
    if (length > WRITE_MAX) return;
    far_copy_in(written, data, length);
    printer_state& s = states[port];
    const uint8_t verdict = judge(length);
    const bool in_packet_mode = (d.flags & ATTACHED_PACKET_MODE) && !(s.flags & STATE_PACKET_MODE_LEFT);
    const bool after_reset = (d.flags & ATTACHED_AFTER_RESET) != 0;
    if (verdict == VERDICT_REJECTED || (verdict != VERDICT_EXIT_PACKET_MODE && in_packet_mode)) return;
    if (verdict == VERDICT_EXIT_PACKET_MODE) {
        s.flags |= STATE_PACKET_MODE_LEFT;
    } else if (verdict == reply_rs) {
        // A reset printer starts afresh: nothing pending, and back in packet mode if it started there.
        s.flags = STATE_RESET_SEEN;
        s.count = 0;
        queue_reply(s, after_reset ? d.after_reset[reply_rs] : d.replies[reply_rs]);
    } else if (!(d.flags & ATTACHED_SILENT_UNTIL_RESET) || (s.flags & STATE_RESET_SEEN)) {
        queue_reply(s, after_reset && (s.flags & STATE_RESET_SEEN) ? d.after_reset[verdict] : d.replies[verdict]);
    }
}

RESIDENT_CODE uint16_t epson_take_reply(uint16_t port, seg_off to, uint16_t max) {
    printer_state& s = states[port];
    uint16_t moved = 0;
    while (s.count > 0 && moved < max) {
        pending_reply& r = s.pending[0];
        const uint16_t n = r.left < max - moved ? r.left : max - moved;
        far_copy_out(seg_off{static_cast<uint16_t>(to.off + moved), to.seg}, description_at<uint8_t>(r.at), n);
        moved = static_cast<uint16_t>(moved + n);
        r.at = static_cast<uint16_t>(r.at + n);
        r.left = static_cast<uint16_t>(r.left - n);
        if (r.left == 0) {
            --s.count;
            for (uint8_t i = 0; i < s.count; ++i) s.pending[i] = s.pending[i + 1];
        }
    }
    return moved;
}
