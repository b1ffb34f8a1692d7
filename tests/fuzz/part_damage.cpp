// Whole-part damage to a data file: swap, zero, duplicate, shift, cut and lengthen.
#include "tests/fuzz/part_damage.h"

#include <algorithm>

namespace {

// The order ties each value to its name in KIND_NAMES, and kinds, standing last, is their count: a
// kind byte of 8 gives 8 % 6 = 2, duplicate_part. A new kind goes before kinds, with its name at
// the same place.
enum damage_kind { swap_parts, zero_part, duplicate_part, shift_part, cut_file, lengthen_file, kinds };

const char* const KIND_NAMES[] = {"swap", "zero", "duplicate", "shift", "cut", "lengthen"};

bool inside(const std::string& file, const file_part& p) { return p.offset + p.length <= file.size(); }

// Exchanges two parts, also of different lengths: what lies between them moves by the difference.
void swap_in(std::string& file, file_part a, file_part b) {
    // The parts may come in either order; the lengths computed below need the earlier one in a.
    if (a.offset > b.offset) std::swap(a, b);
    if (a.offset + a.length > b.offset) return;  // overlapping parts: nothing to exchange
    std::string first = file.substr(a.offset, a.length);
    std::string between = file.substr(a.offset + a.length, b.offset - a.offset - a.length);
    std::string second = file.substr(b.offset, b.length);
    // One replacement over the whole span keeps the file's size. In "abcdefg", parts 0+2 and 5+1
    // give "f" + "cde" + "ab", so "fcdeabg".
    file.replace(a.offset, b.offset + b.length - a.offset, second + between + first);
}

}  // namespace

// Only whole pieces are listed: 1200 bytes in pieces of 512 give offsets 0 and 512, and the last
// 176 bytes belong to none. The size must not be 0, since the loop advances by it.
std::vector<file_part> pieces_of(size_t offset, size_t length, size_t size) {
    std::vector<file_part> parts;
    for (size_t at = 0; at + size <= length; at += size) parts.push_back({offset + at, size});
    return parts;
}

std::string damage_parts(std::string& file, fuzz_input& in, const std::vector<std::vector<file_part>>& families,
                         size_t limit) {
    std::string account;
    for (size_t step = 0; step < limit && !in.empty(); ++step) {
        uint8_t kind = static_cast<uint8_t>(in.byte() % kinds);
        // The modulo needs at least one family; a family without parts is allowed and skipped
        // below, after its numbers are read, so the step still counts toward the limit.
        const std::vector<file_part>& parts = families[in.byte() % families.size()];
        uint16_t first = in.word();
        uint16_t second = in.word();
        if (parts.empty()) continue;
        file_part a = parts[first % parts.size()];
        file_part b = parts[second % parts.size()];
        // Offsets describe the sound file, but an earlier cut may have shortened this one, so both
        // parts are checked again at each step.
        if (!inside(file, a) || !inside(file, b)) continue;
        account += std::string(KIND_NAMES[kind]) + " " + std::to_string(a.offset) + "+" + std::to_string(a.length);
        switch (kind) {
        case swap_parts:
            account += " with " + std::to_string(b.offset);
            swap_in(file, a, b);
            break;
        case zero_part:
            std::fill_n(file.begin() + static_cast<long>(a.offset), a.length, '\0');
            break;
        case duplicate_part:
            account += " over " + std::to_string(b.offset);
            // The shorter of the two lengths is copied, so the file keeps its size and nothing
            // behind b moves.
            file.replace(b.offset, std::min(a.length, b.length), file.substr(a.offset, std::min(a.length, b.length)));
            break;
        case shift_part: {
            // The part's bytes rotated by a count the second number gives: the same bytes, moved.
            size_t by = 1 + second % (a.length > 1 ? a.length - 1 : 1);
            account += " by " + std::to_string(by);
            // With a length of 512 and a second number of 600, by is 1 + 600 % 511 = 90. For a
            // one-byte part by is 1, which the modulo turns into 0, so nothing moves.
            std::rotate(file.begin() + static_cast<long>(a.offset), file.begin() + static_cast<long>(a.offset + by % a.length),
                        file.begin() + static_cast<long>(a.offset + a.length));
            break;
        }
        case cut_file:
            file.erase(a.offset, a.length);
            break;
        default:
            // Inserts a copy of b ahead of a and overwrites nothing; later steps still use the old
            // offsets, which may now hold other bytes.
            file.insert(a.offset, file.substr(b.offset, b.length));
            account += " from " + std::to_string(b.offset);
            break;
        }
        account += "; ";
    }
    return account;
}
