// Damage to a data file as a disk or a careless copy does it: whole parts swapped, zeroed,
// duplicated over others or shifted, and the file cut or lengthened.
#ifndef TESTS_FUZZ_PART_DAMAGE_H
#define TESTS_FUZZ_PART_DAMAGE_H

#include <cstddef>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"

// A stretch of the file that is one part: a sector, a block, a section, a record.
struct file_part {
    size_t offset;
    size_t length;
};

// Applies the damage that the next bytes of `in` name (up to `limit` steps) to `file`. Each step
// is a kind byte, a part family byte and two part numbers: `families` lists, per family, the
// parts of the sound file (taken modulo their count). Gives a short account of what was done.
std::string damage_parts(std::string& file, fuzz_input& in, const std::vector<std::vector<file_part>>& families,
                         size_t limit);

// The aligned pieces of `size` bytes that cover `length` bytes from `offset` on.
std::vector<file_part> pieces_of(size_t offset, size_t length, size_t size);

#endif
