// The Epson remote-mode exchange: ink quantity requests, the reset offer, the "IQ:" answer.
#include "dyemeter/decoders.h"

#include "dyemeter/port_report.h"
#include "dyemeter/text.h"
#include "dyemeter/xps.h"
#include "frame/bios.h"
#include "frame/dos.h"
#include "frame/output.h"
#include "frame/stream.h"

char epson_reply[EPSON_REPLY_SIZE];

namespace {

// Leaves the packet mode of IEEE 1284.4 so that the printer takes plain remote-mode commands.
constexpr uint8_t EXIT_PACKET_MODE[] = {
    0x01, 0x40, 0x00, 0x00, 0x00, 0x1B, 0x01, 0x40, 0x45, 0x4A, 0x4C, 0x20, 0x31, 0x32, 0x38, 0x34,
    0x2E, 0x34, 0x0A, 0x40, 0x45, 0x4A, 0x4C, 0x20, 0x20, 0x20, 0x20, 0x20, 0x0A, 0x1B, 0x40,
};
// ESC @, ESC ( R 08 00 00 "REMOTE1", one command, the closing bytes and ESC @.
constexpr uint8_t INK_QUANTITY_REQUEST[] = {
    0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31, 0x49,
    0x51, 0x01, 0x00, 0x01, 0x1B, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x40,
};
constexpr uint8_t STATUS_REQUEST[] = {
    0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31, 0x53,
    0x54, 0x02, 0x00, 0x00, 0x01, 0x1B, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B,
    0x40,
};
constexpr uint8_t RESET_SEQUENCE[] = {
    0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31, 0x52,
    0x53, 0x01, 0x00, 0x01, 0x1B, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x40,
};
static_assert(sizeof(EXIT_PACKET_MODE) == 31);
static_assert(sizeof(INK_QUANTITY_REQUEST) == 32);
static_assert(sizeof(STATUS_REQUEST) == 33);
static_assert(sizeof(RESET_SEQUENCE) == 32);

constexpr int16_t REQUEST_FORMS = 4;
constexpr uint16_t ANSWER_DELAY_MS = 20;
constexpr int16_t RESET_WAIT_SECONDS = 60;
constexpr uint16_t ONE_SECOND_MS = 1000;
constexpr int16_t LABEL_WIDTH = 14;
constexpr uint8_t EXTENDED_KEY = 0;  // the first byte of a two-byte key

// The inks in the order of the answer's pairs; the eighth and later take the last row.
constexpr ink_style EPSON_INKS[] = {
    {COLOUR_LIGHT_GREY, "Black:        "},     {COLOUR_CYAN, "Cyan:         "},
    {COLOUR_MAGENTA, "Magenta:      "},        {COLOUR_YELLOW, "Yellow:       "},
    {COLOUR_LIGHT_CYAN, "Photo Cyan:   "},     {COLOUR_LIGHT_MAGENTA, "Photo Magenta:"},
    {COLOUR_YELLOW, "Photo Yellow: "},         {COLOUR_LIGHT_GREY, "Unknown:      "},
};
constexpr int16_t UNKNOWN_INK = sizeof(EPSON_INKS) / sizeof(EPSON_INKS[0]) - 1;

constexpr const char* NO_ANSWER = "This printer did not respond to an Epson Ink Quantity Request.";

int16_t try_every_form(int16_t port_index) {
    for (int16_t form = 0; form < REQUEST_FORMS; ++form)
        if (send_ink_quantity_request(port_index, form)) return 1;
    return 0;
}

// One key, upper-cased; the second byte of a two-byte key is taken with it.
uint8_t read_one_key() {
    uint8_t key = dos_read_key();
    if (key == EXTENDED_KEY) dos_read_key();
    return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

int16_t ask_for_reset(int16_t port_index) {
    write_dialogue_text("The Epson Printer on LPT");
    stream_put_char(STDERR_HANDLE, static_cast<char>('1' + port_index));
    write_dialogue_text(" did not respond to the Ink Quantity Request.\n"
                        "Would you like this program to Reset the Printer and try again? ");
    if (read_one_key() != 'Y') {
        write_dialogue_text("N\n");
        return 0;
    }
    write_dialogue_text("Y\n\n");
    return 1;
}

void wait_for_reset() {
    write_dialogue_text("Waiting 60 seconds for Epson Printer to Reset.  Press a key to stop waiting.\n");
    for (int16_t left = RESET_WAIT_SECONDS; !dos_key_available() && left > 0;) {
        --left;
        bios_delay_ms(ONE_SECOND_MS);
        char shown[] = {'\r', left >= 10 ? static_cast<char>('0' + left / 10) : ' ', static_cast<char>('0' + left % 10)};
        stream_write(STDERR_HANDLE, shown, sizeof(shown));
    }
    write_dialogue_text("\n");
    if (dos_key_available()) read_one_key();
}

// The levels behind "IQ:", one pair of hexadecimal digits per ink up to the ";". An answer that
// ends without ";" shows its pairs up to the end of the received bytes; a lone last digit (an odd
// count, or the ";" on a pair's second character) shows as one more ink at "Illegal %".
void show_levels(int16_t port_index, const char* answer) {
    write_gauge_header(port_index, answer, LABEL_WIDTH);
    int16_t ink = 0;
    for (const char* pair = answer + 3; *pair && *pair != FIELD_END; pair += 2) {
        const ink_style& style = EPSON_INKS[ink];
        write_gauge(style.colour, style.label, read_hex_percent(pair));
        if (!pair[1] || pair[1] == FIELD_END) break;
        if (ink < UNKNOWN_INK) ++ink;
    }
}

}  // namespace

int16_t send_ink_quantity_request(int16_t port_index, int16_t form) {
    fill_zero(epson_reply, EPSON_REPLY_SIZE);
    if (form == 0 && !xps_write(port_index, EXIT_PACKET_MODE, sizeof(EXIT_PACKET_MODE))) return 0;
    bool status_form = form % 2 == 1;
    const uint8_t* request = status_form ? STATUS_REQUEST : INK_QUANTITY_REQUEST;
    uint16_t length = status_form ? sizeof(STATUS_REQUEST) : sizeof(INK_QUANTITY_REQUEST);
    if (!xps_write(port_index, request, length)) return 0;
    bios_delay_ms(ANSWER_DELAY_MS);
    uint16_t received = xps_read(port_index, epson_reply, EPSON_REPLY_SIZE - 1);
    if (!received) return 0;
    if (received > EPSON_REPLY_SIZE - 1) received = EPSON_REPLY_SIZE - 1;
    // The answer ends with the received bytes, whatever else the driver left in the buffer.
    fill_zero(epson_reply + received, static_cast<int16_t>(EPSON_REPLY_SIZE - received));
    return find_text(epson_reply, "IQ:") ? 1 : 0;
}

int16_t query_epson_inks(int16_t port_index) {
    if (!try_every_form(port_index)) {
        if (!ask_for_reset(port_index)) {
            report_printer_error(port_index, NO_ANSWER);
            return 0;
        }
        // The reset's own result tells nothing: a printer that restarts may not acknowledge it.
        xps_write(port_index, RESET_SEQUENCE, sizeof(RESET_SEQUENCE));
        wait_for_reset();
        if (!try_every_form(port_index)) {
            report_printer_error(port_index, NO_ANSWER);
            return 0;
        }
    }
    show_levels(port_index, find_text(epson_reply, "IQ:"));
    return 1;
}
