// The readable screen text of --screen-text: the history and the final screen, rows of characters only.
#include "pcsim/screen/screen_text.h"

#include <vector>

#include "cp437/cp437.h"

namespace pcsim {

namespace {
// The screen shows the zero byte as a blank, too.
bool shows_blank(uint16_t cell) {
    uint8_t ch = static_cast<uint8_t>(cell);
    return ch == ' ' || ch == 0x00;
}

std::string row_characters(const std::vector<uint16_t>& cells) {
    size_t end = cells.size();
    while (end > 0 && shows_blank(cells[end - 1])) --end;
    std::string out;
    for (size_t c = 0; c < end; ++c) cp437::append_utf8(out, static_cast<uint8_t>(cells[c]));
    return out + "\n";
}
}  // namespace

std::string screen_text(const screen& video) {
    std::string out;
    for (const auto& row : video.history()) out += row_characters(row);
    std::vector<std::string> rows;
    size_t shown = 0;   // rows down to the last one that is not blank
    for (uint8_t r = 0; r < video.rows(); ++r) {
        rows.push_back(row_characters(video.row_cells(r)));
        if (rows.back() != "\n") shown = rows.size();
    }
    for (size_t r = 0; r < shown; ++r) out += rows[r];
    return out;
}

std::string cursor_row_text(const screen& video) {
    std::vector<uint16_t> cells = video.row_cells(video.cursor_row());
    size_t begin = 0;
    while (begin < cells.size() && shows_blank(cells[begin])) ++begin;
    cells.erase(cells.begin(), cells.begin() + static_cast<long>(begin));
    std::string text = row_characters(cells);
    text.pop_back();   // the LF
    return text;
}

}  // namespace pcsim
