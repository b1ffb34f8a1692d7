// The PSF font reader and the PNG writer for pictures of the text screen.
#include "pcsim/screen/png_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include <zlib.h>

#include "cp437/cp437.h"

namespace pcsim {

namespace {

#pragma pack(push, 1)
// Turns a saved text screen into a palette PNG, using glyphs from a PSF console font. Loading
// unpacks the file, read_psf checks the header and finds the glyphs, and load_console_font copies
// them into code page 437 order, by way of the font's Unicode table if it lists any characters.
// Writing checks the sizes of picture and font, draw expands the cells to palette indices, and
// zlib packs the rows into chunks gathered in memory. The output file is opened last, so a picture
// that fails the checks never touches it.
struct psf1_header {
    uint8_t magic[2];  // 00h 36h 04h
    uint8_t mode;      // 02h PSF1_MODE_* flags
    uint8_t height;    // 03h bytes per glyph: one per row, 8 dots wide
};
// Filled by copying the file's first 32 bytes, so the order and size of the fields are the file
// format. The glyphs begin at header_size, which may be larger than this struct.
struct psf2_header {
    uint8_t magic[4];          // 00h 72h B5h 4Ah 86h
    uint32_t version;          // 04h
    uint32_t header_size;      // 08h offset of the first glyph
    uint32_t flags;            // 0Ch PSF2_HAS_TABLE
    uint32_t glyph_count;      // 10h
    uint32_t bytes_per_glyph;  // 14h
    uint32_t height;           // 18h
    uint32_t width;            // 1Ch
};
#pragma pack(pop)
// The headers are copied byte for byte from the file; padding or a resized field would shift what
// follows it, so the build stops here instead.
static_assert(sizeof(psf1_header) == 4);
static_assert(sizeof(psf2_header) == 32 && offsetof(psf2_header, glyph_count) == 0x10);

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF1_MODE_HAS_TABLE = 0x02;
constexpr uint8_t PSF1_MODE_HAS_SEQUENCES = 0x04;
constexpr uint16_t PSF1_TABLE_SEQUENCE = 0xFFFE;
constexpr uint16_t PSF1_TABLE_END = 0xFFFF;

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HAS_TABLE = 0x01;
constexpr uint8_t PSF2_TABLE_SEQUENCE = 0xFE;
constexpr uint8_t PSF2_TABLE_END = 0xFF;
// Together with MAX_FONT_HEIGHT this bounds the glyph data of a PSF2 font to 65536 * 32 bytes, 2
// MiB.
constexpr uint32_t PSF2_MAX_GLYPHS = 0x10000;

// 256 does not fit a uint8_t, so this constant and the loops that count up to it are 16 bits wide.
constexpr uint16_t CODE_PAGE_SIZE = 256;
constexpr uint8_t MAX_FONT_HEIGHT = 32;

// The 16 colours of the VGA text modes' default palette.
constexpr std::array<std::array<uint8_t, 3>, 16> TEXT_COLOURS = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
constexpr uint8_t COLOUR_BLACK = 0;
constexpr uint8_t COLOUR_LIGHT_GREY = 7;
constexpr uint8_t COLOUR_WHITE = 15;

// Text attributes: foreground in bits 3-0, background in bits 6-4, blink in bit 7.
constexpr uint8_t ATTRIBUTE_FOREGROUND = 0x0F;
constexpr uint8_t ATTRIBUTE_BACKGROUND = 0x07;  // after shifting right by 4
constexpr uint8_t ATTRIBUTE_BACKGROUND_SHIFT = 4;
// The monochrome adapter reads bits 6-4 and 2-0 as a pattern, bit 3 as intensity.
constexpr uint8_t MONO_PATTERN = 0x77;
constexpr uint8_t MONO_REVERSE = 0x70;
constexpr uint8_t MONO_BLANK = 0x00;
constexpr uint8_t MONO_UNDERLINE = 0x01;  // in bits 2-0
constexpr uint8_t MONO_INK = 0x07;
constexpr uint8_t MONO_INTENSITY = 0x08;

// The line-drawing characters whose eighth column a VGA repeats in the ninth.
constexpr uint8_t FIRST_LINE_GRAPHIC = 0xC0;
constexpr uint8_t LAST_LINE_GRAPHIC = 0xDF;

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t PNG_BIT_DEPTH = 8;
constexpr uint8_t PNG_COLOUR_PALETTE = 3;
constexpr uint8_t PNG_FILTER_NONE = 0;

[[noreturn]] void font_error(const std::string& path, const std::string& problem) {
    throw std::runtime_error("font " + path + ": " + problem);
}

// gzread hands through a file without a gzip header unchanged, so one loop serves both kinds. It
// returns 0 at the end of the data and a negative number on an error, which is why n is looked at
// again after the loop.
std::vector<uint8_t> read_gzip_or_plain(const std::string& path) {
    std::unique_ptr<gzFile_s, int (*)(gzFile)> in(gzopen(path.c_str(), "rb"), gzclose);
    if (!in) font_error(path, "cannot be opened");
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    int n;
    while ((n = gzread(in.get(), chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < 0) font_error(path, "is not readable as gzip or plain data");
    return bytes;
}

// The font's glyphs as stored, with the single characters its Unicode table lists for each.
struct psf_glyphs {
    // Glyph numbers stored in glyph_of are below this count, because the table readers stop there.
    uint32_t count = 0;
    uint8_t height = 0;
    size_t first = 0;             // offset of glyph 0 in the file
    size_t bytes_per_glyph = 0;
    std::map<char32_t, uint32_t> glyph_of;  // empty when the font has no table
};

// PSF1's table: per glyph, 16-bit characters up to FFFFh; after FFFEh come sequences, not used here.
void read_psf1_table(const std::vector<uint8_t>& b, size_t at, psf_glyphs& g) {
    // A table that ends early is no error: the glyphs after its end just get no characters.
    for (uint32_t glyph = 0; glyph < g.count && at + 1 < b.size(); ++glyph) {
        bool in_sequence = false;
        for (; at + 1 < b.size(); at += 2) {
            // Characters are stored low byte first: the bytes 00h 25h give 2500h.
            uint16_t u = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
            if (u == PSF1_TABLE_END) break;
            // The flag holds until this glyph's FFFFh. The characters of sequences are stepped
            // over, since a lone code page character must not match part of a combination. emplace
            // keeps an existing entry, so when two glyphs list the same character the lower glyph
            // number wins.
            if (u == PSF1_TABLE_SEQUENCE) in_sequence = true;
            else if (!in_sequence) g.glyph_of.emplace(u, glyph);
        }
        // Steps over the FFFFh that ended this glyph's list, to the first character of the next.
        at += 2;
    }
}

// PSF2's table: per glyph, UTF-8 characters up to an FFh byte; after FEh come sequences.
void read_psf2_table(const std::vector<uint8_t>& b, size_t at, psf_glyphs& g) {
    for (uint32_t glyph = 0; glyph < g.count && at < b.size(); ++glyph) {
        bool in_sequence = false;
        // FEh and FFh never occur in UTF-8, so they can be told from characters by looking at a
        // single byte.
        while (at < b.size() && b[at] != PSF2_TABLE_END) {
            if (b[at] == PSF2_TABLE_SEQUENCE) {
                in_sequence = true;
                ++at;
                continue;
            }
            uint8_t lead = b[at];
            // The lead byte tells how many bytes follow, and the mask keeps its payload bits. C3h
            // A9h: one more byte, mask 1Fh leaves 3, then 3 << 6 | 29h is E9h. The loop below
            // stops at the end of the file if the character is cut off.
            size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            char32_t cp = more == 0 ? lead : lead & (0x3F >> more);
            for (size_t i = 1; i <= more && at + i < b.size(); ++i) cp = cp << 6 | (b[at + i] & 0x3F);
            at += more + 1;
            // Characters inside sequences are decoded too, as that is how `at` gets past them, but
            // they are not recorded.
            if (!in_sequence) g.glyph_of.emplace(cp, glyph);
        }
        ++at;
    }
}

// Checks the header and fills in the layout of the glyphs; the glyph bytes themselves stay in `b`,
// and g.first is an offset into it. The size is tested before each magic, so a short file is not
// read past its end.
psf_glyphs read_psf(const std::string& path, const std::vector<uint8_t>& b) {
    psf_glyphs g;
    bool has_table = false;
    bool psf1 = b.size() >= sizeof(psf1_header) && std::equal(PSF1_MAGIC, PSF1_MAGIC + 2, b.begin());
    if (psf1) {
        psf1_header h;
        std::memcpy(&h, b.data(), sizeof h);
        // The mode flag picks between the only two glyph counts PSF1 has. Its header is 4 bytes,
        // so glyph 0 starts at offset 4.
        g.count = h.mode & PSF1_MODE_512 ? 512 : 256;
        g.height = h.height;
        g.bytes_per_glyph = h.height;
        g.first = sizeof h;
        // Sequences are kept inside the Unicode table, so either flag means that a table follows
        // the glyphs.
        has_table = (h.mode & (PSF1_MODE_HAS_TABLE | PSF1_MODE_HAS_SEQUENCES)) != 0;
    } else if (b.size() >= sizeof(psf2_header) && std::equal(PSF2_MAGIC, PSF2_MAGIC + 4, b.begin())) {
        psf2_header h;  // the file is little-endian, like the host
        std::memcpy(&h, b.data(), sizeof h);
        if (h.width != FONT_WIDTH) font_error(path, "glyphs are " + std::to_string(h.width) + " dots wide, not 8");
        // Glyph rows of 8 dots take one byte each, so bytes_per_glyph has to equal the height. The
        // height is checked while it is still 32 bits wide; narrowed first, 256 + 16 would pass as
        // 16.
        if (h.header_size < sizeof h || h.height == 0 || h.height > MAX_FONT_HEIGHT ||
            h.bytes_per_glyph != h.height || h.glyph_count > PSF2_MAX_GLYPHS)
            font_error(path, "has an impossible PSF2 header");
        g.count = h.glyph_count;
        g.height = static_cast<uint8_t>(h.height);
        g.bytes_per_glyph = h.bytes_per_glyph;
        g.first = h.header_size;
        has_table = (h.flags & PSF2_HAS_TABLE) != 0;
    } else {
        font_error(path, "is neither a PSF1 nor a PSF2 font");
    }
    // Needed for PSF1, whose height byte has not been checked yet; the PSF2 branch has already
    // done so.
    if (g.height == 0 || g.height > MAX_FONT_HEIGHT) font_error(path, "has glyphs of an impossible height");
    if (g.count < CODE_PAGE_SIZE && !has_table) font_error(path, "has fewer than 256 glyphs and no Unicode table");
    // The table starts right after the last glyph. A PSF1 font with 256 glyphs of 16 rows has it
    // at 4 + 256 * 16 = 4100. The check below also ensures that each glyph numbered below g.count
    // lies within the file.
    size_t table = g.first + g.count * g.bytes_per_glyph;
    if (table > b.size()) font_error(path, "ends inside its glyphs");
    if (has_table) {
        if (psf1) read_psf1_table(b, table, g);
        else read_psf2_table(b, table, g);
    }
    return g;
}

// Decodes the UTF-8 of one byte's character back to a code point, the key of glyph_of. Three bytes
// are the longest case, since code page 437 has no character above FFFFh. E2h 94h 80h gives 2000h
// | 500h | 0 = 2500h.
char32_t cp437_character(uint8_t byte) {
    std::string utf8;
    cp437::append_utf8(utf8, byte);
    auto u = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(utf8[i])); };
    if (utf8.size() == 1) return u(0);
    if (utf8.size() == 2) return (u(0) & 0x1F) << 6 | (u(1) & 0x3F);
    return (u(0) & 0x0F) << 12 | (u(1) & 0x3F) << 6 | (u(2) & 0x3F);
}

// The two palette indices a cell is drawn in, and whether the monochrome underline shows.
struct cell_colours {
    uint8_t foreground;
    uint8_t background;
    bool underline;
};

// Colour attribute 1Eh gives foreground 14 on background 1, and 9Eh gives the same, as bit 7 is
// left out. In monochrome, 09h has pattern 01h and the intensity bit, so it comes out white on
// black with an underline.
cell_colours colours_of(uint8_t attribute, bool monochrome) {
    uint8_t fg = attribute & ATTRIBUTE_FOREGROUND;
    // Bit 7 is blink, not a bright background.
    uint8_t bg = (attribute >> ATTRIBUTE_BACKGROUND_SHIFT) & ATTRIBUTE_BACKGROUND;
    if (!monochrome) return {fg, bg, false};
    // The monochrome adapter knows normal, bright, underlined, reverse and blank cells.
    if ((attribute & MONO_PATTERN) == MONO_REVERSE) return {COLOUR_BLACK, COLOUR_LIGHT_GREY, false};
    // MONO_PATTERN leaves out bit 3, so 08h is as blank as 00h.
    if ((attribute & MONO_PATTERN) == MONO_BLANK) return {COLOUR_BLACK, COLOUR_BLACK, false};
    uint8_t ink = attribute & MONO_INTENSITY ? COLOUR_WHITE : COLOUR_LIGHT_GREY;
    return {ink, COLOUR_BLACK, (attribute & MONO_INK) == MONO_UNDERLINE};
}

// PNG stores its numbers high byte first: 720 is written as 00h 00h 02h D0h.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Appends length, type, data and checksum. `type` is four letters and the terminator, which is not
// written.
void put_chunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, so it starts at type_at.
    uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(4 + data.size()));
    put_be32(out, static_cast<uint32_t>(crc));
}

// The screen as palette indices, one row of pixels after another.
std::vector<uint8_t> draw(const text_picture& p, const console_font& font) {
    const size_t width = PICTURE_COLUMNS * CELL_WIDTH;
    std::vector<uint8_t> pixels(width * p.rows * font.height);
    for (uint16_t row = 0; row < p.rows; ++row) {
        for (uint16_t column = 0; column < PICTURE_COLUMNS; ++column) {
            uint16_t cell = p.cells[static_cast<size_t>(row) * PICTURE_COLUMNS + column];
            uint8_t code = static_cast<uint8_t>(cell);
            cell_colours c = colours_of(static_cast<uint8_t>(cell >> 8), p.monochrome);
            // The cell's ninth column has no dot in the font. It stays background except for these
            // characters, whose horizontal lines would otherwise break between cells.
            bool ninth_repeats = code >= FIRST_LINE_GRAPHIC && code <= LAST_LINE_GRAPHIC;
            bool cursor_here = p.cursor_shown && row == p.cursor_row && column == p.cursor_column;
            for (uint8_t y = 0; y < font.height; ++y) {
                uint16_t dots = static_cast<uint16_t>(font.glyph(code)[y] << 1);  // 9 dots, bit 8 the left one
                // After the shift, bit 1 is the font's eighth column and bit 0 the ninth. A glyph
                // row FFh becomes 1FEh, then 1FFh, a line across the full cell.
                if (ninth_repeats && (dots & 0x02)) dots |= 0x01;
                if (c.underline && y == font.height - 1) dots = 0x1FF;
                // The BIOS cursor of a text mode covers the cell's rows height-3 and height-2.
                if (cursor_here && (y == font.height - 3 || y == font.height - 2)) dots = 0x1FF;
                // Start of this cell's dots in pixel row y. With 16-row glyphs, row 1, column 2, y
                // 0 begins at 16 * 720 + 2 * 9 = 11538.
                uint8_t* line = &pixels[(static_cast<size_t>(row) * font.height + y) * width + column * CELL_WIDTH];
                for (uint16_t x = 0; x < CELL_WIDTH; ++x)
                    line[x] = dots & (0x100 >> x) ? c.foreground : c.background;
            }
        }
    }
    return pixels;
}

}  // namespace

console_font load_console_font(const std::string& path) {
    std::vector<uint8_t> bytes = read_gzip_or_plain(path);
    psf_glyphs g = read_psf(path, bytes);
    console_font font;
    font.height = g.height;
    font.rows.resize(static_cast<size_t>(CODE_PAGE_SIZE) * g.height);
    // A uint8_t counter would go from 255 back to 0 and never end the loop.
    for (uint16_t code = 0; code < CODE_PAGE_SIZE; ++code) {
        uint32_t glyph = code;
        if (!g.glyph_of.empty()) {
            auto it = g.glyph_of.find(cp437_character(static_cast<uint8_t>(code)));
            // A character the font lacks is shown as a question mark; loading fails only if that
            // is missing too.
            if (it == g.glyph_of.end()) it = g.glyph_of.find(U'?');
            if (it == g.glyph_of.end()) font_error(path, "has no glyph for code page 437 byte " + std::to_string(code));
            glyph = it->second;
        }
        const uint8_t* from = bytes.data() + g.first + glyph * g.bytes_per_glyph;
        std::copy(from, from + g.height, font.rows.begin() + static_cast<ptrdiff_t>(code) * g.height);
    }
    return font;
}

void write_screen_png(const std::string& file, const text_picture& picture, const console_font& font) {
    // draw relies on this product: 25 rows need exactly 2000 cells.
    if (picture.rows == 0 || picture.cells.size() != static_cast<size_t>(picture.rows) * PICTURE_COLUMNS)
        throw std::runtime_error("picture: " + std::to_string(picture.cells.size()) + " cells do not make " +
                                 std::to_string(picture.rows) + " rows of 80");
    if (font.height == 0 || font.rows.size() != static_cast<size_t>(CODE_PAGE_SIZE) * font.height)
        throw std::runtime_error("picture: the font holds no 256 glyphs");

    const uint32_t width = PICTURE_COLUMNS * CELL_WIDTH;
    const uint32_t height = static_cast<uint32_t>(picture.rows) * font.height;
    std::vector<uint8_t> pixels = draw(picture, font);
    std::vector<uint8_t> scanlines;
    // One byte more per pixel row, for the filter type that PNG wants in front of each. 25 rows of
    // 16 dots make 288000 pixels and 288400 bytes.
    scanlines.reserve(pixels.size() + height);
    for (uint32_t y = 0; y < height; ++y) {
        scanlines.push_back(PNG_FILTER_NONE);
        scanlines.insert(scanlines.end(), pixels.begin() + static_cast<ptrdiff_t>(y * width),
                         pixels.begin() + static_cast<ptrdiff_t>((y + 1) * width));
    }
    // compressBound gives the worst case, so the buffer is large enough for any pixels. compress2
    // then sets packed_size to the bytes really used, and the resize cuts the rest.
    uLongf packed_size = compressBound(static_cast<uLong>(scanlines.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, scanlines.data(), static_cast<uLong>(scanlines.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("picture: zlib could not compress the pixels");
    packed.resize(packed_size);

    std::vector<uint8_t> header;
    put_be32(header, width);
    put_be32(header, height);
    header.insert(header.end(), {PNG_BIT_DEPTH, PNG_COLOUR_PALETTE, 0, 0, 0});  // deflate, adaptive filters, no interlace
    std::vector<uint8_t> palette;
    for (const auto& rgb : TEXT_COLOURS) palette.insert(palette.end(), rgb.begin(), rgb.end());

    // The order is fixed by PNG: signature, IHDR first, the palette before the pixels that index
    // it, IEND last and empty.
    std::vector<uint8_t> png(PNG_SIGNATURE, PNG_SIGNATURE + sizeof PNG_SIGNATURE);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", palette);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});

    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "wb"), std::fclose);
    // fwrite may only have filled the stream's buffer; the flush brings out errors such as a full
    // disk while they can still be reported.
    if (!out || std::fwrite(png.data(), 1, png.size(), out.get()) != png.size() || std::fflush(out.get()) != 0)
        throw std::runtime_error("picture: cannot write " + file);
}

}  // namespace pcsim
