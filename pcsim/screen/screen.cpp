// The text screen: BIOS rules for teletype and scrolling, the screen log and the live terminal view.
#include "pcsim/screen/screen.h"

#include <chrono>

#include "pcsim/bios/bios_layout.h"
#include "pcsim/pc.h"
#include "cp437/cp437.h"

namespace pcsim {

namespace {
// Keeps the text screen in the emulated machine's own memory: cells in video RAM, the cursor in
// the BIOS data area, so each reading sees the current bytes there whoever wrote them. reset has
// to run first, because it supplies the memory pointer that the other accesses go through.
// teletype writes characters and calls scroll_up when the cursor passes the last row; scroll_up
// saves departing rows in history_. log_text and show_live then combine that history with the rows
// still on screen.
constexpr uint8_t BEL = 0x07;
constexpr uint8_t BS = 0x08;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t BLANK = ' ';
constexpr uint64_t LIVE_PACE_MS = 40;

bios_data_area* bda(uint8_t* ram) { return reinterpret_cast<bios_data_area*>(ram + linear(BDA_SEGMENT, 0)); }
}  // namespace

// Memory, mode and row count are set before the erase because put depends on all three. The live
// view's counters are left alone, so the next drawing still knows how tall the last one was.
void screen::reset(uint8_t* ram, uint8_t mode, uint8_t rows, uint8_t attribute, bool erase) {
    ram_ = ram;
    mode_ = mode;
    rows_ = rows;
    // A mode set erases the screen; what scrolled off before stays in the history.
    for (uint8_t r = 0; erase && r < rows_; ++r)
        for (uint8_t c = 0; c < SCREEN_COLUMNS; ++c) put(r, c, BLANK, attribute);
    set_cursor(0, 0);
}

// Only MODE_MONO_TEXT selects the monochrome segment; any other mode number reads and writes the
// colour one.
uint32_t screen::text_base() const {
    return linear(mode_ == MODE_MONO_TEXT ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT, 0);
}

uint8_t screen::cursor_row() const { return ram_[linear(BDA_SEGMENT, offsetof(bios_data_area, cursor) + 1)]; }
uint8_t screen::cursor_column() const { return ram_[linear(BDA_SEGMENT, offsetof(bios_data_area, cursor))]; }

// The low byte of a cursor entry is the column and the high byte the row. Only entry 0 is used,
// here and in the two readers above.
void screen::set_cursor(uint8_t row, uint8_t column) {
    bda(ram_)->cursor[0][0] = column;
    bda(ram_)->cursor[0][1] = row;
}

// A cell is a character byte followed by its attribute: row 1, column 2 is at (80 + 2) * 2 = 164,
// its attribute at 165. Unlike put, the readers do not check the range, so callers must stay on
// the screen.
uint8_t screen::char_at(uint8_t row, uint8_t column) const {
    return ram_[text_base() + (row * SCREEN_COLUMNS + column) * 2];
}
uint8_t screen::attribute_at(uint8_t row, uint8_t column) const {
    return ram_[text_base() + (row * SCREEN_COLUMNS + column) * 2 + 1];
}
void screen::put(uint8_t row, uint8_t column, uint8_t ch, uint8_t attribute) {
    if (row >= rows_ || column >= SCREEN_COLUMNS) return;
    uint32_t at = text_base() + (row * SCREEN_COLUMNS + column) * 2;
    ram_[at] = ch;
    ram_[at + 1] = attribute;
}
void screen::put_char(uint8_t row, uint8_t column, uint8_t ch) {
    if (row >= rows_ || column >= SCREEN_COLUMNS) return;
    ram_[text_base() + (row * SCREEN_COLUMNS + column) * 2] = ch;
}

std::vector<uint16_t> screen::row_cells(uint8_t row) const {
    std::vector<uint16_t> cells(SCREEN_COLUMNS);
    for (uint8_t c = 0; c < SCREEN_COLUMNS; ++c)
        cells[c] = static_cast<uint16_t>(char_at(row, c) | (attribute_at(row, c) << 8));
    return cells;
}

void screen::teletype(uint8_t ch) {
    uint8_t row = cursor_row();
    uint8_t column = cursor_column();
    // The cursor lies in memory that can be changed from outside this class, so a row below the
    // screen is brought back to the last one.
    if (row >= rows_) row = static_cast<uint8_t>(rows_ - 1);
    switch (ch) {
    case BEL:
        return;
    case BS:
        // Backspace only moves the cursor; the character stays, and column 0 is a stop.
        if (column > 0) --column;
        break;
    case CR:
        column = 0;
        break;
    case LF:
        ++row;
        break;
    default:
        put_char(row, column, ch);
        // At row 24, column 79 of 25 rows the character is written, then the position becomes row
        // 25, column 0, and the scroll below brings it back to row 24.
        if (++column >= SCREEN_COLUMNS) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row >= rows_) {
        // The BIOS blanks the new line with the attribute found under the cursor on the last line.
        uint8_t last = static_cast<uint8_t>(rows_ - 1);
        scroll_up(0, 0, last, SCREEN_COLUMNS - 1, 1, attribute_at(last, column));
        row = last;
    }
    set_cursor(row, column);
}

void screen::scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t attribute) {
    if (bottom >= rows_) bottom = static_cast<uint8_t>(rows_ - 1);
    if (right >= SCREEN_COLUMNS) right = SCREEN_COLUMNS - 1;
    if (top > bottom || left > right) return;
    uint8_t height = static_cast<uint8_t>(bottom - top + 1);
    // Asking for more lines than the window has clears it, just like 0.
    if (lines == 0 || lines > height) lines = height;
    bool whole_width = left == 0 && right == SCREEN_COLUMNS - 1;
    bool clearing = lines == height;
    // Rows are saved before the loop below overwrites them. The bottom edge is not tested, so
    // scrolling rows 0-23 above a fixed last line adds to the history too; clearing a window does
    // not.
    if (top == 0 && whole_width && !clearing)
        for (uint8_t r = 0; r < lines; ++r) history_.push_back(row_cells(r));
    // Goes from the top down because the source row lies below the target: each row is read before
    // it is overwritten.
    for (uint8_t r = top; r <= bottom; ++r)
        for (uint8_t c = left; c <= right; ++c) {
            uint8_t from = static_cast<uint8_t>(r + lines);
            if (from <= bottom)
                put(r, c, char_at(from, c), attribute_at(from, c));
            else
                put(r, c, BLANK, attribute);
        }
}

void screen::scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines,
                         uint8_t attribute) {
    if (bottom >= rows_) bottom = static_cast<uint8_t>(rows_ - 1);
    if (right >= SCREEN_COLUMNS) right = SCREEN_COLUMNS - 1;
    if (top > bottom || left > right) return;
    uint8_t height = static_cast<uint8_t>(bottom - top + 1);
    if (lines == 0 || lines > height) lines = height;
    // Goes from the bottom up, for the same reason in reverse. The counter is an int, as it has to
    // drop below 0 to end the loop when top is 0.
    for (int r = bottom; r >= top; --r)
        for (uint8_t c = left; c <= right; ++c) {
            int from = r - lines;
            if (from >= top)
                put(static_cast<uint8_t>(r), c, char_at(static_cast<uint8_t>(from), c),
                    attribute_at(static_cast<uint8_t>(from), c));
            else
                put(static_cast<uint8_t>(r), c, BLANK, attribute);
        }
}

// The cell 0741h adds `A` before the tab and `07` after it.
std::string screen::row_text(const std::vector<uint16_t>& cells) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (uint16_t cell : cells) cp437::append_utf8(out, static_cast<uint8_t>(cell));
    out += '\t';
    for (uint16_t cell : cells) {
        out += HEX[(cell >> 12) & 15];
        out += HEX[(cell >> 8) & 15];
    }
    return out;
}

std::string screen::log_text() const {
    std::string out = "scrolled " + std::to_string(history_.size()) + "\n";
    for (const auto& row : history_) out += row_text(row) + "\n";
    out += "screen " + std::to_string(rows_) + " rows, mode " + std::to_string(mode_) + ", cursor " +
           std::to_string(cursor_row()) + "," + std::to_string(cursor_column()) + "\n";
    for (uint8_t r = 0; r < rows_; ++r) out += row_text(row_cells(r)) + "\n";
    return out;
}

namespace {
// CGA colour order (blue, green, red bits) to ANSI order (red, green, blue bits).
constexpr uint8_t ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute 1Eh has foreground 6 with the bright bit, 90 + 3, and background 1, 40 + 4, so the
// sequence sets 0;93;44. Bit 7 selects a bright background here, not blinking.
std::string ansi_attribute(uint8_t attribute) {
    uint8_t fg = attribute & 7;
    uint8_t bg = (attribute >> 4) & 7;
    std::string out = "\x1b[0;";
    out += std::to_string((attribute & 0x08 ? 90 : 30) + ANSI_COLOUR[fg]);
    out += ';';
    out += std::to_string((attribute & 0x80 ? 100 : 40) + ANSI_COLOUR[bg]);
    out += 'm';
    return out;
}

std::string live_row(const std::vector<uint16_t>& cells) {
    std::string out;
    // -1 equals no attribute byte, so the first cell always sets its colours; after that only
    // changes do.
    int current = -1;
    for (uint16_t cell : cells) {
        uint8_t attribute = static_cast<uint8_t>(cell >> 8);
        if (attribute != current) {
            out += ansi_attribute(attribute);
            current = attribute;
        }
        cp437::append_utf8(out, static_cast<uint8_t>(cell));
    }
    // Back to default colours, so that the erase to the end of the line that follows does not use
    // the last cell's background.
    out += "\x1b[0m";
    return out;
}
}  // namespace

void screen::show_live(FILE* out, bool force) {
    uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    // A call that comes too early is dropped, but nothing is lost: the next drawing takes the
    // whole screen and all history rows not yet shown.
    if (!force && live_rows_drawn_ != 0 && now - live_last_ms_ < LIVE_PACE_MS) return;
    live_last_ms_ = now;
    std::string text;
    // Back to the top of the screen drawn last time, which a mode set may have made taller or shorter.
    if (live_rows_drawn_ > 1) text += "\r\x1b[" + std::to_string(live_rows_drawn_ - 1) + "A";
    // These rows overwrite the old picture from its top, and the screen is drawn anew beneath
    // them, which pushes them up into the terminal's own scrollback.
    for (; live_history_shown_ < history_.size(); ++live_history_shown_)
        text += live_row(history_[live_history_shown_]) + "\x1b[K\r\n";
    for (uint8_t r = 0; r < rows_; ++r) {
        text += live_row(row_cells(r)) + "\x1b[K";
        // No line end after the last row: the cursor stays on it, so 25 rows need a move of 24 up
        // next time.
        if (r + 1 < rows_) text += "\r\n";
    }
    if (rows_ < live_rows_drawn_) text += "\x1b[J";   // the rows of a taller screen below
    live_rows_drawn_ = rows_;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

}  // namespace pcsim
