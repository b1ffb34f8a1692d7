// Pictures of the text screen: a console font read from a PSF file, the screen drawn as a VGA text mode PNG.
#ifndef PCSIM_PNG_SCREEN_H
#define PCSIM_PNG_SCREEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace pcsim {

// Debian's console-data package ships it: the VGA ROM font in code page 437 order.
constexpr const char* DEFAULT_CONSOLE_FONT = "/usr/share/consolefonts/default8x16.psf.gz";

constexpr uint16_t PICTURE_COLUMNS = 80;
// A VGA text mode cell is 9 dots wide: the font's 8 and a ninth column.
constexpr uint16_t CELL_WIDTH = 9;
constexpr uint8_t FONT_WIDTH = 8;

// 256 glyphs in code page 437 order, 8 dots wide, one byte per glyph row (bit 7 the left dot).
struct console_font {
    uint8_t height = 0;
    std::vector<uint8_t> rows;  // 256 * height bytes, glyph after glyph
    const uint8_t* glyph(uint8_t code) const { return rows.data() + static_cast<size_t>(code) * height; }
};

// Reads a PSF1 or PSF2 font, gzip-compressed or plain. When the font has a Unicode table each
// code page 437 byte gets the glyph listed for its character, else glyph N stands for byte N.
// Throws std::runtime_error naming the file and what is wrong with it.
console_font load_console_font(const std::string& path);

// What the screen showed: `rows` rows of PICTURE_COLUMNS cells, each character | attribute << 8
// (as screen::row_cells gives them), and the cursor.
struct text_picture {
    uint8_t rows = 25;
    std::vector<uint16_t> cells;
    uint8_t cursor_row = 0;
    uint8_t cursor_column = 0;
    bool cursor_shown = true;
    bool monochrome = false;  // mode 7: the attributes of the monochrome adapter
};

// Writes the picture as an 8-bit palette PNG of 720 x rows * font height pixels: 9-dot cells
// (line-drawing characters C0h-DFh carry their eighth column into the ninth), the 16 text
// colours (bit 7 of an attribute is blink, drawn in its visible phase), the cursor as the BIOS
// underline on rows height-3 and height-2 of its cell (13 and 14 of 16) in the cell's
// foreground colour. Throws std::runtime_error when the picture is inconsistent or the file
// cannot be written.
void write_screen_png(const std::string& file, const text_picture& picture, const console_font& font);

}  // namespace pcsim

#endif
