// Reads the vendor lines of the ID lists and lays the names out as NAMEBOOK.DAT.
#include "lookups/tools/namebook_builder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "lookups/book_layout.h"
#include "lookups/tools/transliteration.h"

namespace namebook_builder {

namespace {

constexpr size_t ID_DIGITS = 4;
constexpr char NAME_SEPARATOR[] = "  ";

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Strips blanks only, not tabs. Text of nothing but blanks gives an empty string, which
// read_vendor_list skips.
std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, static_cast<uint16_t>(v));
    put16(out, at + 2, static_cast<uint16_t>(v >> 16));
}

// Bus and ID make one number, so the vendors of both buses share a single sort and a single tree.
uint32_t key_of(const vendor_entry& e) { return book_key(e.bus, e.id); }

// Fills blocks in key order, each with as many records as fit.
std::vector<std::vector<const vendor_entry*>> into_blocks(const std::vector<vendor_entry>& sorted) {
    std::vector<std::vector<const vendor_entry*>> blocks;
    // Starting as if a block were full makes the first entry open one; the || below then never
    // reaches blocks.back() while there is no block.
    size_t used = BOOK_BLOCK_SIZE;
    for (const vendor_entry& e : sorted) {
        size_t size = sizeof(record_head) + e.name.size();
        // A block also closes at 255 records, since its record count is a single byte.
        if (used + size > BOOK_BLOCK_SIZE || blocks.back().size() == UINT8_MAX) {
            blocks.emplace_back();
            used = sizeof(block_head);
        }
        // The blocks only point at the entries, so the sorted vector must stay alive and unchanged
        // while they are in use.
        blocks.back().push_back(&e);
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
        // The size test comes first because compare throws when its start lies past the line's
        // end. A vendor line is four hex digits, two blanks and a name. A class line such as "C 00
        // Name" has the two blanks in place too, but fails on the blank among its first four
        // characters; device lines fail on their leading tab.
        if (line.size() < ID_DIGITS + 2 || line.compare(ID_DIGITS, 2, NAME_SEPARATOR) != 0 ||
            !std::all_of(line.begin(), line.begin() + ID_DIGITS, is_hex_digit))
            continue;
        uint16_t id = static_cast<uint16_t>(std::stoul(line.substr(0, ID_DIGITS), nullptr, 16));
        std::string name = trimmed(utf8_to_cp437(line.substr(ID_DIGITS + 2)));
        // The cut follows the conversion, so the limit counts bytes of code page 437. Trimming
        // again removes a blank that the cut may leave at the end.
        if (name.size() > BOOK_NAME_LIMIT) name = trimmed(name.substr(0, BOOK_NAME_LIMIT));
        // The first usable line of an ID wins. The empty name is tested first, so a line without a
        // name does not claim its ID and a later line can still supply it.
        if (name.empty() || !seen.insert(id).second) continue;
        entries.push_back({bus, id, name});
    }
    return entries;
}

std::vector<uint8_t> build_book(std::vector<vendor_entry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const vendor_entry& a, const vendor_entry& b) { return key_of(a) < key_of(b); });
    // After the sort equal keys are neighbours, so one pass finds them. The same ID on both buses
    // is no repeat, as the bus is part of the key.
    for (size_t i = 1; i < entries.size(); ++i)
        if (key_of(entries[i]) == key_of(entries[i - 1]))
            throw std::runtime_error("vendor ID " + std::to_string(entries[i].id) + " is listed twice");
    // The cast matters: where char is signed, the letters of code page 437 from 80h up would be
    // negative and count as too small.
    for (const vendor_entry& e : entries)
        if (e.name.empty() || e.name.size() > BOOK_NAME_LIMIT ||
            std::any_of(e.name.begin(), e.name.end(),
                        [](char c) { return static_cast<uint8_t>(c) < BOOK_FIRST_NAME_BYTE; }))
            throw std::runtime_error("vendor ID " + std::to_string(e.id) + " has no name that fits the book");

    auto blocks = into_blocks(entries);
    // Everything below relies on at least one block, as level.front() does.
    if (blocks.empty() || blocks.size() > BOOK_MAX_BLOCKS)
        throw std::runtime_error("the names need " + std::to_string(blocks.size()) + " blocks; a book holds 1 to " +
                                 std::to_string(BOOK_MAX_BLOCKS));
    uint16_t count = static_cast<uint16_t>(blocks.size());
    std::vector<uint8_t> out(book_file_size(count), 0);

    // The bottom level: each block's first key and checksum.
    uint8_t longest = 0;
    std::vector<std::pair<uint32_t, uint16_t>> level;
    for (uint16_t b = 0; b < count; ++b) {
        size_t base = book_block_offset(count, b);
        size_t at = base + sizeof(block_head);
        for (const vendor_entry* e : blocks[b]) {
            out[at + offsetof(record_head, bus)] = e->bus;
            put16(out, at + offsetof(record_head, id), e->id);
            out[at + offsetof(record_head, length)] = static_cast<uint8_t>(e->name.size());
            std::memcpy(&out[at + sizeof(record_head)], e->name.data(), e->name.size());
            at += sizeof(record_head) + e->name.size();
            longest = std::max(longest, static_cast<uint8_t>(e->name.size()));
        }
        out[base + offsetof(block_head, record_count)] = static_cast<uint8_t>(blocks[b].size());
        // The checksum covers the whole block, its record count and the zeros behind the last
        // record included, so it is taken once the block is complete.
        level.emplace_back(key_of(*blocks[b].front()), book_checksum(&out[base], BOOK_BLOCK_SIZE));
    }

    // The levels are written from the bottom (right before the blocks) up: a node for each two
    // children, itself a child (its first child's key, its own checksum) of the level above.
    size_t level_end = book_blocks_offset(count);
    // Runs at least once, so even a single block gets a node above it. Five blocks give 3 nodes,
    // then 2, then 1, and the top node ends up first in the file.
    do {
        std::vector<std::pair<uint32_t, uint16_t>> above;
        size_t at = level_end - sizeof(book_node) * book_level_above(static_cast<uint16_t>(level.size()));
        level_end = at;
        for (size_t i = 0; i < level.size(); i += 2, at += sizeof(book_node)) {
            const bool second = i + 1 < level.size();
            put16(out, at + offsetof(book_node, first_sum), level[i].second);
            // Only the second child's first key is stored; the first child's key is passed up in
            // `above`. With blocks 0 to 4 the bottom nodes hold the first keys of blocks 1 and 3
            // and BOOK_NO_KEY, the next level that of block 2 and BOOK_NO_KEY, and the top that of
            // block 4.
            put32(out, at + offsetof(book_node, second_key), second ? level[i + 1].first : BOOK_NO_KEY);
            put16(out, at + offsetof(book_node, second_sum), second ? level[i + 1].second : 0);
            // Taken after the node's fields are written, as its parent stores this sum. Each sum
            // thus covers those below it, up to top_sum in the header.
            above.emplace_back(level[i].first, book_checksum(&out[at], sizeof(book_node)));
        }
        level = std::move(above);
    } while (level.size() > 1);
    put16(out, offsetof(book_header, top_sum), level.front().second);
    // The levels grew downward from the blocks and must end exactly behind the header; otherwise
    // book_blocks_offset and book_level_above disagree about the number of nodes.
    if (level_end != sizeof(book_header)) throw std::logic_error("the levels do not fill the space for them");

    std::memcpy(&out[offsetof(book_header, magic)], BOOK_MAGIC, sizeof(BOOK_MAGIC));
    out[offsetof(book_header, format)] = BOOK_FORMAT;
    // The longest name actually present, not BOOK_NAME_LIMIT.
    out[offsetof(book_header, name_limit)] = longest;
    put16(out, offsetof(book_header, block_size), BOOK_BLOCK_SIZE);
    put16(out, offsetof(book_header, block_count), count);
    return out;
}

}  // namespace namebook_builder
