// The help, alias and errorlevel screens.
#include "pluglist/screens.h"

#include <stdint.h>

#include "frame/output.h"
#include "pluglist/box_text.h"
#include "pluglist/options.h"
#include "pluglist/packed_text.h"

namespace {
// Writes the three information screens. Help goes out as one plain text and the errorlevels are
// unpacked from their run-length form, while the alias screen is built from keyword_table at run
// time, so it follows the table that the option scanner matches against. Its keywords are grouped
// by option letter and wrapped to the screen width.
constexpr uint16_t SCREEN_WIDTH = 79;
// Sizes the pointer array on the stack; further keywords of a letter would be left out. The
// largest group, V, has 24.
constexpr uint16_t MAX_KEYWORDS_PER_LETTER = 50;

// "\xCD\x10": a double line and a right-pointing triangle, an arrow in code page 437.
constexpr char HELP[] =
    "\n"
    "SYNTAX: PLUGLIST [Options]\n"
    "\n"
    "  ? \xCD\x10 Show this HELP screen\n"
    "  A \xCD\x10 Show all ALIASES for these command line Options\n"
    "  V \xCD\x10 Show all ErrorLevels (DOS Return Codes)\n"
    "  # \xCD\x10 Show all devices attached to USB Host Index # (0-15)\n"
    "  N \xCD\x10 Show New Device Notification Table for USB Hosts\n"
    "\n"
    "You can combine more than one # (Host Index) and N (New Device Table)\n"
    "  on the same command-line.  The following, for example, is OK:\n"
    "\n"
    "  PLUGLIST 0 1 12 N\n"
    "\n"
    "If running from inside another program (if not running from the command-line),\n"
    "  the Options can be followed with a hex call-back address (Segment:Offset)\n"
    "  to which the output will be written.  See PLUGLIST.DOC for details.\n"
    "\n"
    "PLUGLIST with no Options after it will display details about the USB Devices\n"
    "  attached to all compatible USB Hosts.\n";

// One text: the title, a rule of 54 double lines, the codes; packed in the program (packed_text.h).
constexpr char ERRORLEVELS_TEXT[] =
    "\n"
    "            ERRORLEVELS (DOS RETURN CODES)\n"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\n"
    "0 No Error\n"
    "1 Bad Option in the PLUGLIST environment variable\n"
    "2 Bad Option on the PLUGLIST command-line\n"
    "3 No compatible USB Host Driver is installed in memory\n";
// The rule of 54 equal bytes shrinks to three here.
constexpr auto ERRORLEVELS = pack_text<packed_size(ERRORLEVELS_TEXT)>(ERRORLEVELS_TEXT);

constexpr char ALIASES_TITLE[] = "ALIASES FOR COMMAND-LINE OPTIONS";

uint16_t text_length(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Collects pointers to the letter's keywords, which stay in keyword_table, and then prints them
// from the last to the first.
void write_letter_group(char letter) {
    const char* keywords[MAX_KEYWORDS_PER_LETTER];
    uint16_t found = 0;
    for (const char* entry = keyword_table; *entry;) {
        const char* keyword = entry;
        // Steps to the option letter: for "Help" 5 bytes, past the word and its NUL. The 2 added
        // below skip the letter and its own NUL.
        entry += text_length(entry) + 1;
        if (*entry == letter && found < MAX_KEYWORDS_PER_LETTER) keywords[found++] = keyword;
        entry += 2;
    }
    // A letter without keywords leaves no trace on the screen, not even a blank line.
    if (found == 0) return;
    write_chars(static_cast<uint8_t>(letter), 1);
    uint16_t column = 1;
    // Backwards through the table: ascending order.
    while (found > 0) {
        const char* keyword = keywords[--found];
        uint16_t length = text_length(keyword);
        // The 1 is the blank before the keyword. From column 70 a keyword of 8 characters ends at
        // 79 and stays; one of 9 wraps.
        if (column + length + 1 > SCREEN_WIDTH) {
            write_line_end();
            // Stands in for the group letter, so continued lines align with the first.
            write_chars(' ', 1);
            column = 1;
        }
        write_chars(' ', 1);
        write_text(keyword);
        column += length + 1;
    }
    write_newlines(2);
}
}  // namespace

void show_help() { write_text(HELP); }

void show_errorlevels() { write_packed(ERRORLEVELS.bytes); }

void show_aliases() {
    write_line_end();
    // Centres the title: its 32 characters leave 47 columns, so 23 blanks go in front.
    write_chars(' ', (SCREEN_WIDTH - (sizeof ALIASES_TITLE - 1)) / 2);
    write_text(ALIASES_TITLE);
    write_line_end();
    write_chars(BOX_DOUBLE, SCREEN_WIDTH);
    write_newlines(2);
    // '?' comes before the capitals in ASCII, so one loop covers every option letter in the table.
    for (char letter = '?'; letter <= 'Z'; ++letter) write_letter_group(letter);
}
