// The text screen: cells in video memory (B800h, B000h in mode 7), cursor in the BIOS data area, history.
#ifndef PCSIM_SCREEN_H
#define PCSIM_SCREEN_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pcsim {

constexpr uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
constexpr uint16_t MONO_TEXT_SEGMENT = 0xB000;
constexpr uint8_t MODE_COLOUR_TEXT = 3;
constexpr uint8_t MODE_MONO_TEXT = 7;
constexpr uint8_t SCREEN_COLUMNS = 80;

class screen {
public:
    // `ram` is the machine's 1 MiB. Clears the screen to blanks in `attribute` (unless `erase` is false, as for a
    // mode number with bit 7 set), cursor at the top left; the history of lines that scrolled off stays.
    void reset(uint8_t* ram, uint8_t mode, uint8_t rows, uint8_t attribute, bool erase = true);

    uint8_t mode() const { return mode_; }
    uint8_t rows() const { return rows_; }
    uint8_t columns() const { return SCREEN_COLUMNS; }
    uint32_t text_base() const;
    uint8_t cursor_row() const;
    uint8_t cursor_column() const;
    void set_cursor(uint8_t row, uint8_t column);

    uint8_t char_at(uint8_t row, uint8_t column) const;
    uint8_t attribute_at(uint8_t row, uint8_t column) const;
    void put(uint8_t row, uint8_t column, uint8_t ch, uint8_t attribute);
    void put_char(uint8_t row, uint8_t column, uint8_t ch);

    // INT 10h AH=0Eh: BS, LF and CR act, BEL leaves the screen alone (the machine sounds the bell); the rest
    // is written keeping the cell's attribute.
    void teletype(uint8_t ch);
    // INT 10h AH=06h/07h on the window; lines = 0 blanks it. A scroll of the full screen keeps the lines in the history.
    void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t attribute);
    void scroll_down(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t attribute);

    // Rows that scrolled off the top, each `columns()` cells of character | attribute << 8.
    const std::vector<std::vector<uint16_t>>& history() const { return history_; }
    // The screen log: the documented text form of history and final screen.
    std::string log_text() const;
    // One row as UTF-8 characters, a tab, and the attributes as two hex digits each.
    static std::string row_text(const std::vector<uint16_t>& cells);
    std::vector<uint16_t> row_cells(uint8_t row) const;

    // Live view on a terminal: draws the screen below the lines already scrolled off. `force` ignores pacing.
    void show_live(FILE* out, bool force);

private:
    uint8_t* ram_ = nullptr;
    uint8_t mode_ = MODE_COLOUR_TEXT;
    uint8_t rows_ = 25;
    std::vector<std::vector<uint16_t>> history_;
    size_t live_history_shown_ = 0;
    uint8_t live_rows_drawn_ = 0;   // rows of the last live drawing, 0 before the first
    uint64_t live_last_ms_ = 0;
};

}  // namespace pcsim

#endif
