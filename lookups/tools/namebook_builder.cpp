// Reads the vendor lines of the ID lists and lays the names out as NAMEBOOK.DAT.
#include "lookups/tools/namebook_builder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "lookups/book_layout.h"
#include "lookups/part_check.h"
#include "lookups/tools/transliteration.h"

namespace namebook_builder {

namespace {

// Parses ID list text into vendor entries and packs entries into one byte image: a header, a key
// per block, then the fixed-size blocks. Each list is read for a single bus, while the build takes
// the entries of both together, sorts and checks them, and groups them bus by bus. Only then is
// the block count known, on which the image size and the block offsets depend. Within each part
// the check value is computed last, over bytes already in place.
constexpr size_t ID_DIGITS = 4;
constexpr char NAME_SEPARATOR[] = "  ";

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Strips blanks only, as tabs have become blanks in utf8_to_cp437. A string of nothing but blanks
// must return early, because substr from npos would throw.
std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Low byte first, whatever the build machine's own byte order. The vector is not grown, so both
// bytes must already exist.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, static_cast<uint16_t>(v));
    put16(out, at + 2, static_cast<uint16_t>(v >> 16));
}

// The bus sits above the 16 ID bits, so sorting by this key groups by bus first: bus 1 with ID
// 0010h gives 10010h.
uint32_t key_of(const vendor_entry& e) { return static_cast<uint32_t>(e.bus) << 16 | e.id; }

// Fills the blocks of one bus in ID order, each with as many records as fit.
std::vector<std::vector<const vendor_entry*>> into_blocks(const std::vector<const vendor_entry*>& sorted) {
    std::vector<std::vector<const vendor_entry*>> blocks;
    // Starting as if a block were full makes the first record open one, so blocks.back() is never
    // reached while the list is empty.
    size_t used = BOOK_BLOCK_SIZE;
    for (const vendor_entry* e : sorted) {
        size_t size = sizeof(record_head) + e->name.size();
        // The second limit is there because a block's record count is stored in one byte.
        if (used + size > BOOK_BLOCK_SIZE || blocks.back().size() == UINT8_MAX) {
            blocks.emplace_back();
            used = sizeof(block_head);
        }
        blocks.back().push_back(e);
        used += size;
    }
    return blocks;
}

}  // namespace

std::vector<vendor_entry> read_vendor_list(std::istream& in, uint8_t bus) {
    std::vector<vendor_entry> entries;
    std::set<uint16_t> seen;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The length test comes first so that the later ones stay inside the line. A line such as
        // "C 03  Name" has its two blanks in the right place but fails on the blank among its
        // first four characters.
        if (line.size() < ID_DIGITS + 2 || line.compare(ID_DIGITS, 2, NAME_SEPARATOR) != 0 ||
            !std::all_of(line.begin(), line.begin() + ID_DIGITS, is_hex_digit))
            continue;
        uint16_t id = static_cast<uint16_t>(std::stoul(line.substr(0, ID_DIGITS), nullptr, 16));
        std::string name = trimmed(utf8_to_cp437(line.substr(ID_DIGITS + 2)));
        // The cut can fall just behind a blank, hence the second trim.
        if (name.size() > BOOK_NAME_LIMIT) name = trimmed(name.substr(0, BOOK_NAME_LIMIT));
        // The empty name is tested first, so such a line does not claim its ID and a later line
        // with a name can still supply it.
        if (name.empty() || !seen.insert(id).second) continue;
        entries.push_back({bus, id, name});
    }
    return entries;
}

std::vector<uint8_t> build_book(std::vector<vendor_entry> entries) {
    // Sorting brings equal keys side by side for the duplicate test and gives into_blocks its
    // ascending IDs.
    std::sort(entries.begin(), entries.end(),
              [](const vendor_entry& a, const vendor_entry& b) { return key_of(a) < key_of(b); });
    for (size_t i = 1; i < entries.size(); ++i)
        if (key_of(entries[i]) == key_of(entries[i - 1]))
            throw std::runtime_error("vendor ID " + std::to_string(entries[i].id) + " is listed twice");
    for (const vendor_entry& e : entries)
        if (e.bus >= book_bus_count) throw std::runtime_error("vendor ID " + std::to_string(e.id) + " has no bus of the book");
    for (const vendor_entry& e : entries)
        if (e.name.empty() || e.name.size() > BOOK_NAME_LIMIT ||
            std::any_of(e.name.begin(), e.name.end(),
                        [](char c) { return static_cast<uint8_t>(c) < BOOK_FIRST_NAME_BYTE; }))
            throw std::runtime_error("vendor ID " + std::to_string(e.id) + " has no name that fits the book");

    // Each bus's blocks, the PCI ones first; the first block of a bus covers its IDs from 0000h.
    std::vector<std::vector<const vendor_entry*>> blocks;
    std::vector<uint16_t> keys;
    book_bus_blocks buses[book_bus_count] = {};
    for (uint8_t bus = 0; bus < book_bus_count; ++bus) {
        // These pointers refer into entries, which must not be resized or reordered from here on.
        std::vector<const vendor_entry*> of_bus;
        for (const vendor_entry& e : entries)
            if (e.bus == bus) of_bus.push_back(&e);
        auto bus_blocks = into_blocks(of_bus);
        // The first block number is the count so far, so this must run before the bus's blocks are
        // appended. Clamping keeps the casts from wrapping, as the block limit is tested only
        // after the loop.
        buses[bus] = {static_cast<uint16_t>(std::min<size_t>(blocks.size(), UINT16_MAX)),
                      static_cast<uint16_t>(std::min<size_t>(bus_blocks.size(), UINT16_MAX))};
        // Later blocks of a bus start above ID 0, so key 0 marks the start of a bus. Blocks
        // starting at 0010h and 0800h get keys 0 and 0800h, and the first then covers 0000h to
        // 07FFh.
        for (size_t b = 0; b < bus_blocks.size(); ++b) keys.push_back(b == 0 ? 0 : bus_blocks[b].front()->id);
        blocks.insert(blocks.end(), bus_blocks.begin(), bus_blocks.end());
    }
    if (blocks.empty() || blocks.size() > BOOK_MAX_BLOCKS)
        throw std::runtime_error("the names need " + std::to_string(blocks.size()) + " blocks; a book holds 1 to " +
                                 std::to_string(BOOK_MAX_BLOCKS));
    const uint16_t count = static_cast<uint16_t>(blocks.size());
    std::vector<uint8_t> out(book_file_size(count), 0);

    for (uint16_t b = 0; b < count; ++b) {
        put16(out, book_key_offset(b), keys[b]);
        // The block covers up to the next key of its bus, or to FFFFh when it is the bus's last.
        bool last_of_bus = b + 1 == count || keys[b + 1] == 0;
        uint16_t high = last_of_bus ? 0xFFFF : static_cast<uint16_t>(keys[b + 1] - 1);
        size_t base = book_block_offset(count, b);
        size_t at = base + sizeof(block_head);
        for (const vendor_entry* e : blocks[b]) {
            put16(out, at + offsetof(record_head, id), e->id);
            out[at + offsetof(record_head, length)] = static_cast<uint8_t>(e->name.size());
            std::memcpy(&out[at + sizeof(record_head)], e->name.data(), e->name.size());
            at += sizeof(record_head) + e->name.size();
        }
        put16(out, base + offsetof(block_head, low), keys[b]);
        put16(out, base + offsetof(block_head, high), high);
        out[base + offsetof(block_head, record_count)] = static_cast<uint8_t>(blocks[b].size());
        // Computed after the records and the rest of the head, and over the zero fill as well. The
        // block's place seeds it, and search_book repeats the same sum when it reads the block.
        put32(out, base + offsetof(block_head, check),
              part_check(part_check_start(book_block_place(b)), &out[base + sizeof(uint32_t)],
                         BOOK_BLOCK_SIZE - sizeof(uint32_t)));
    }

    std::memcpy(&out[offsetof(book_header, magic)], BOOK_MAGIC, sizeof(BOOK_MAGIC));
    out[offsetof(book_header, format)] = BOOK_FORMAT;
    put16(out, offsetof(book_header, block_count), count);
    for (uint8_t bus = 0; bus < book_bus_count; ++bus) {
        size_t at = offsetof(book_header, buses) + bus * sizeof(book_bus_blocks);
        put16(out, at + offsetof(book_bus_blocks, first_block), buses[bus].first_block);
        put16(out, at + offsetof(book_bus_blocks, block_count), buses[bus].block_count);
    }
    // Last of all, since it covers the format, the block count and the bus table written above.
    put32(out, offsetof(book_header, check),
          part_check(part_check_start(BOOK_HEADER_PLACE), &out[sizeof(uint32_t)], sizeof(book_header) - sizeof(uint32_t)));
    return out;
}

}  // namespace namebook_builder
