// Pictures of the text screen: fonts read from PSF files, PNGs decoded again and their pixels checked.
#include "pcsim/screen/png_screen.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

using rgb = std::array<uint8_t, 3>;
// The expected colours as red, green and blue, in the order of the VGA text attributes 0, 1, 4, 7,
// 14 and 15.
constexpr rgb BLACK = {0x00, 0x00, 0x00};
constexpr rgb BLUE = {0x00, 0x00, 0xAA};
constexpr rgb RED = {0xAA, 0x00, 0x00};
constexpr rgb LIGHT_GREY = {0xAA, 0xAA, 0xAA};
constexpr rgb YELLOW = {0xFF, 0xFF, 0x55};
constexpr rgb WHITE = {0xFF, 0xFF, 0xFF};

// Each char goes through uint8_t first, or a byte of 80h and above could be sign-extended and
// spoil the bits above it. The top byte is widened to 32 bits before its shift by 24. Bytes 00 00
// 02 D0 give 720. The caller must make sure that four bytes are there.
uint32_t be32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint8_t>(b[at + 1]) << 16 |
           static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]);
}

// A PNG read back by a decoder of its own: chunks with their CRCs, the header, palette and pixels.
struct decoded_png {
    uint32_t width = 0, height = 0;
    std::vector<rgb> palette;
    // One palette index per pixel, row after row, with the filter bytes already taken out.
    std::vector<uint8_t> indices;
    // Both lookups throw when out of range, but an x equal to the width still lands on the first
    // pixel of the next row, so callers must keep x below it.
    rgb at(uint32_t x, uint32_t y) const { return palette.at(indices.at(static_cast<size_t>(y) * width + x)); }
};

// Any departure from the expected form throws, which gtest reports as a failure of the calling
// test. Chunk types it does not know are passed over once their CRC has been checked.
decoded_png decode_png(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty string and fails the signature check next.
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) throw std::runtime_error("no PNG signature");
    decoded_png png;
    std::string packed;
    bool ended = false;
    // Only IEND ends the loop; a file without one runs into the length check and throws.
    for (size_t at = 8; !ended;) {
        // A chunk takes at least 12 bytes even when it has no data: length, type and CRC at 4
        // bytes each.
        if (at + 12 > b.size()) throw std::runtime_error("chunk beyond the file");
        uint32_t length = be32(b, at);
        std::string type = b.substr(at + 4, 4);
        std::string data = b.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field, so it starts at byte 4 of
        // the chunk and runs for 4 + length bytes.
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(b.data() + at + 4), 4 + length);
        if (be32(b, at + 8 + length) != crc) throw std::runtime_error("bad CRC in " + type);
        if (type == "IHDR") {
            png.width = be32(data, 0);
            png.height = be32(data, 4);
            // Bit depth 8, colour type 3 (palette), then compression, filter and interlace methods
            // 0. The explicit length 5 is needed because the literal would otherwise end at its
            // first zero byte.
            if (data.substr(8, 5) != std::string("\x08\x03\x00\x00\x00", 5))
                throw std::runtime_error("not an 8-bit palette picture without interlace");
        } else if (type == "PLTE") {
            for (size_t i = 0; i + 2 < data.size(); i += 3)
                png.palette.push_back({static_cast<uint8_t>(data[i]), static_cast<uint8_t>(data[i + 1]),
                                       static_cast<uint8_t>(data[i + 2])});
        } else if (type == "IDAT") {
            // One zlib stream may be spread over several IDAT chunks, so it is inflated only after
            // they have been joined.
            packed += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // Each scanline is one filter byte and then one byte per pixel: a picture of 720 by 32
    // inflates to 32 * 721 = 23072 bytes.
    std::vector<uint8_t> lines(static_cast<size_t>(png.height) * (png.width + 1));
    uLongf size = static_cast<uLongf>(lines.size());
    // size goes in as the room available and comes back as the bytes written. Too much data makes
    // uncompress fail, and too little shows in the second comparison.
    if (uncompress(lines.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
        size != lines.size())
        throw std::runtime_error("IDAT does not inflate to the picture's size");
    for (uint32_t y = 0; y < png.height; ++y) {
        const uint8_t* line = &lines[static_cast<size_t>(y) * (png.width + 1)];
        if (line[0] != 0) throw std::runtime_error("a scanline filter this decoder does not know");
        png.indices.insert(png.indices.end(), line + 1, line + 1 + png.width);
    }
    return png;
}

// The tests share one folder, so each passes names of its own.
std::string temp_file(const std::string& name) { return ::testing::TempDir() + "/png_screen_" + name; }

// A PSF2 font (gzip-compressed) of a few glyphs, each found only through its Unicode table.
struct psf2_glyph {
    // All of these characters show the same glyph.
    std::vector<char32_t> characters;
    // One byte per row from the top, with bit 7 as the leftmost dot.
    std::array<uint8_t, 16> rows;
};

// width changes the header field only, while the glyphs stay 16 bytes each. Passing 9 thus gives a
// font that is refused for its width, as in the test of unusable fonts.
std::string write_psf2(const std::string& name, const std::vector<psf2_glyph>& glyphs, uint32_t width = 8) {
    std::string b;
    auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i)); };
    b += "\x72\xB5\x4A\x86";
    le32(0);                                          // version
    le32(32);                                         // header size
    le32(1);                                          // a Unicode table follows the glyphs
    le32(static_cast<uint32_t>(glyphs.size()));
    le32(16);                                         // bytes per glyph
    le32(16);                                         // height
    le32(width);
    // All bitmaps come first, then the table in the same order: an entry belongs to a glyph by
    // position alone.
    for (const psf2_glyph& g : glyphs) b.append(g.rows.begin(), g.rows.end());
    for (const psf2_glyph& g : glyphs) {
        for (char32_t c : g.characters) {
            // UTF-8 by hand: U+0391 becomes CE 91 and U+2500 becomes E2 94 80. There is no
            // four-byte form, so characters must stay below U+10000.
            if (c < 0x80) {
                b += static_cast<char>(c);
            } else if (c < 0x800) {
                b += static_cast<char>(0xC0 | c >> 6);
                b += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                b += static_cast<char>(0xE0 | c >> 12);
                b += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                b += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        // FFh closes the list of one glyph; it cannot be mistaken for text because it never occurs
        // in UTF-8.
        b += '\xFF';
    }
    std::string path = temp_file(name);
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, b.data(), static_cast<unsigned>(b.size()));
    // Closing writes out what zlib still holds, so it must come before the path is handed to a
    // reader.
    gzclose(out);
    return path;
}

// The order is deliberately unlike the character codes, so a lookup by glyph number would draw the
// wrong shape. "?" comes first so that a test can drop it by starting one element later. The empty
// braces of the space fill its rows with zeros.
const std::vector<psf2_glyph> SMALL_FONT = {
    {{U'?'}, {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81}},
    {{U' '}, {}},
    {{U'\u2500'}, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},         // code page 437 C4h
    {{U'A', U'\u0391'}, {0, 0, 0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0, 0, 0, 0, 0, 0, 0, 0}},
};

pcsim::text_picture blank_picture(uint8_t rows, uint8_t attribute) {
    pcsim::text_picture p;
    p.rows = rows;
    // A cell has the character in the low byte and the attribute in the high byte: a space with
    // attribute 07h is 0720h.
    p.cells.assign(static_cast<size_t>(rows) * pcsim::PICTURE_COLUMNS, static_cast<uint16_t>(' ' | attribute << 8));
    p.cursor_shown = false;
    return p;
}

void put(pcsim::text_picture& p, uint16_t row, uint16_t column, uint8_t code, uint8_t attribute) {
    p.cells[row * pcsim::PICTURE_COLUMNS + column] = static_cast<uint16_t>(code | attribute << 8);
}

// Goes through a real file, so the tests check what was written to disk and not the writer's own
// buffers.
decoded_png picture_of(const pcsim::text_picture& p, const pcsim::console_font& font, const std::string& name) {
    std::string file = temp_file(name);
    pcsim::write_screen_png(file, p, font);
    return decode_png(file);
}

TEST(PngScreen, GlyphsComeThroughTheFontsUnicodeTableNotItsGlyphOrder) {
    pcsim::console_font font = pcsim::load_console_font(write_psf2("small.psf.gz", SMALL_FONT));
    pcsim::text_picture p = blank_picture(2, 0x07);
    put(p, 0, 0, 0xC4, 0x1E);  // a line-drawing character, yellow on blue
    put(p, 0, 1, 'A', 0x4F);   // white on red
    put(p, 0, 2, 'B', 0x07);   // not in the font: its "?"
    decoded_png png = picture_of(p, font, "glyphs.png");

    // 80 columns of 9 dots and 2 rows of 16 lines.
    ASSERT_EQ(png.width, 720u);
    ASSERT_EQ(png.height, 32u);
    for (uint32_t x = 0; x < 9; ++x) {
        EXPECT_EQ(png.at(x, 8), YELLOW) << x;  // the ninth dot repeats the eighth for C4h
        EXPECT_EQ(png.at(x, 7), BLUE) << x;
    }
    // "A" row 2 is 18h: dots 3 and 4 of the cell at x = 9; the ninth dot is background.
    EXPECT_EQ(png.at(9 + 2, 2), RED);
    EXPECT_EQ(png.at(9 + 3, 2), WHITE);
    EXPECT_EQ(png.at(9 + 4, 2), WHITE);
    EXPECT_EQ(png.at(9 + 5, 2), RED);
    EXPECT_EQ(png.at(9 + 8, 5), RED);  // row 5 is 7Eh: dot 7 is off and the ninth stays background
    EXPECT_EQ(png.at(18 + 0, 4), LIGHT_GREY);  // "?" is 81h in every row
    // 81h sets only the outermost of the eight dots, so dots 1 to 6 show the background. The third
    // cell starts at x = 2 * 9 = 18.
    EXPECT_EQ(png.at(18 + 1, 4), BLACK);
    EXPECT_EQ(png.at(18 + 7, 4), LIGHT_GREY);
}

TEST(PngScreen, CursorIsTheUnderlineOnRowsThirteenAndFourteenOfItsCell) {
    pcsim::console_font font = pcsim::load_console_font(write_psf2("cursor.psf.gz", SMALL_FONT));
    pcsim::text_picture p = blank_picture(2, 0x1E);
    p.cursor_shown = true;
    p.cursor_row = 1;
    p.cursor_column = 3;
    decoded_png png = picture_of(p, font, "cursor.png");
    for (uint32_t x = 27; x < 36; ++x) {
        EXPECT_EQ(png.at(x, 16 + 12), BLUE) << x;
        EXPECT_EQ(png.at(x, 16 + 13), YELLOW) << x;
        EXPECT_EQ(png.at(x, 16 + 14), YELLOW) << x;
        EXPECT_EQ(png.at(x, 16 + 15), BLUE) << x;
        EXPECT_EQ(png.at(x, 13), BLUE) << x;  // the same column one row up has no cursor
    }
    // The dots just left and right of the cell: the cursor is no wider than its nine.
    EXPECT_EQ(png.at(26, 16 + 13), BLUE);
    EXPECT_EQ(png.at(36, 16 + 13), BLUE);
}

TEST(PngScreen, BlinkBitLeavesTheBackgroundDark) {
    pcsim::console_font font = pcsim::load_console_font(write_psf2("blink.psf.gz", SMALL_FONT));
    pcsim::text_picture p = blank_picture(1, 0x97);  // blinking light grey on blue
    decoded_png png = picture_of(p, font, "blink.png");
    // In 97h the background bits are 1 and bit 7 is blink. Read as brightness, bit 7 would turn
    // this pixel into bright blue.
    EXPECT_EQ(png.at(0, 0), BLUE);
    // The palette holds all sixteen colours, although this picture uses fewer.
    EXPECT_EQ(png.palette.size(), 16u);
}

TEST(PngScreen, MonochromeCellsAreNormalBrightUnderlinedReverseOrBlank) {
    pcsim::console_font font = pcsim::load_console_font(write_psf2("mono.psf.gz", SMALL_FONT));
    pcsim::text_picture p = blank_picture(1, 0x07);
    p.monochrome = true;
    put(p, 0, 0, '?', 0x01);  // underlined
    put(p, 0, 1, '?', 0x0F);  // bright
    put(p, 0, 2, '?', 0x70);  // reverse
    put(p, 0, 3, '?', 0x00);  // blank whatever the glyph
    put(p, 0, 4, '?', 0x1E);  // colours do not exist in mode 7: bright, no underline
    decoded_png png = picture_of(p, font, "mono.png");
    // "?" has dot 0 set and dot 4 clear in every row, so x = 0 of a cell tests the glyph's colour
    // and x = 4 the background or the underline.
    EXPECT_EQ(png.at(0, 0), LIGHT_GREY);
    EXPECT_EQ(png.at(4, 15), LIGHT_GREY);  // underline on the last row
    EXPECT_EQ(png.at(4, 14), BLACK);
    EXPECT_EQ(png.at(9, 0), WHITE);
    // In reverse the two swap: the set dot is black and the clear one light grey.
    EXPECT_EQ(png.at(18, 0), BLACK);
    EXPECT_EQ(png.at(18 + 4, 0), LIGHT_GREY);
    EXPECT_EQ(png.at(27, 0), BLACK);
    // 1Eh has the brightness bit set, but its low three bits are 6 and not the 1 that means
    // underline.
    EXPECT_EQ(png.at(36, 0), WHITE);
    EXPECT_EQ(png.at(36 + 4, 15), BLACK);
}

TEST(PngScreen, RealConsoleFontGivesTheVgaGlyphsInCodePage437Order) {
    // Needs the font file that DEFAULT_CONSOLE_FONT names to be present; the other tests write
    // fonts of their own.
    pcsim::console_font font = pcsim::load_console_font(pcsim::DEFAULT_CONSOLE_FONT);
    // ASSERT because the code below reads 16 bytes through a bare pointer, which a lower font
    // would not have.
    ASSERT_EQ(font.height, 16);
    const std::vector<uint8_t> a(font.glyph('A'), font.glyph('A') + 16);
    EXPECT_EQ(a, (std::vector<uint8_t>{0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}));
    EXPECT_EQ(font.glyph(0xC4)[7], 0xFF);  // the single horizontal line
    EXPECT_EQ(font.glyph(0xB3)[0], 0x18);  // the single vertical line
    for (int y = 0; y < 16; ++y) EXPECT_EQ(font.glyph(0xDB)[y], 0xFF);  // the full block
    for (int y = 0; y < 16; ++y) EXPECT_EQ(font.glyph(0x00)[y], 0x00);  // byte 0 shows blank
}

TEST(PngScreen, FontsThatAreNoUsablePsfAreRefusedByName) {
    std::string not_a_font = temp_file("not_a_font");
    std::ofstream(not_a_font) << "hello";
    EXPECT_THROW(pcsim::load_console_font(not_a_font), std::runtime_error);
    EXPECT_THROW(pcsim::load_console_font(temp_file("no_such_file")), std::runtime_error);
    // The glyph data is the same as in the accepted fonts, so only the width of 9 in the header
    // can be the reason for refusal.
    EXPECT_THROW(pcsim::load_console_font(write_psf2("wide.psf.gz", SMALL_FONT, 9)), std::runtime_error);
    // Without "?" a character the font lacks has no glyph to fall back on.
    std::vector<psf2_glyph> no_question(SMALL_FONT.begin() + 1, SMALL_FONT.end());
    EXPECT_THROW(pcsim::load_console_font(write_psf2("no_question.psf.gz", no_question)), std::runtime_error);
}

TEST(PngScreen, CellsThatDoNotMakeWholeRowsAreRefused) {
    pcsim::console_font font = pcsim::load_console_font(write_psf2("rows.psf.gz", SMALL_FONT));
    pcsim::text_picture p = blank_picture(25, 0x07);
    // One cell short of 25 full rows, so the count no longer matches.
    p.cells.pop_back();
    EXPECT_THROW(pcsim::write_screen_png(temp_file("short.png"), p, font), std::runtime_error);
    // The picture is valid here, so the refusal comes from the file that cannot be created.
    EXPECT_THROW(pcsim::write_screen_png("/nonexistent-folder/x.png", blank_picture(1, 7), font), std::runtime_error);
}

}  // namespace
