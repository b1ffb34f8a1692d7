// The sector buffers of --stats: the sectors a DOS reads from disk, against what FreeDOS read on
// QEMU's diskette (its block trace, one read a sector) for the same loads, reads and writes.
#include "pcsim/dos/sector_buffers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/unit/row_name.h"

namespace {

using pcsim::sector_buffers;

constexpr uint32_t MZ_HEADER_BYTES = 28;
constexpr uint32_t EXE_HEADER_PARAGRAPHS_BYTES = 32;

void load_com(sector_buffers& b, const std::string& file, uint32_t size) {
    b.load(file, size, MZ_HEADER_BYTES, 0, size, true);
}
void load_exe(sector_buffers& b, const std::string& file, uint32_t size) {
    b.load(file, size, MZ_HEADER_BYTES, EXE_HEADER_PARAGRAPHS_BYTES, size - EXE_HEADER_PARAGRAPHS_BYTES, false);
}

struct buffers_row {
    const char* name;
    uint16_t buffers;
    std::function<void(sector_buffers&)> run;
    uint64_t sectors;
};

const buffers_row ROWS[] = {
    // FreeDOS: the header sector through a buffer, then every sector of the image straight to memory.
    {"com_of_five_sectors_loaded_once", 20, [](sector_buffers& b) { load_com(b, "C:\\NAMEBOOK.COM", 2529); }, 6},
    // FreeDOS: 6, then 5 for each later run (the header's sector stays in its buffer).
    {"com_of_five_sectors_loaded_three_times", 20,
     [](sector_buffers& b) { for (int i = 0; i < 3; ++i) load_com(b, "C:\\NAMEBOOK.COM", 2529); }, 16},
    // FreeDOS: 24 for a 12170-byte EXE, whose module starts inside the header's sector and ends
    // inside its last: those two through buffers, the 22 between straight to memory.
    {"exe_module_ends_through_buffers", 20, [](sector_buffers& b) { load_exe(b, "C:\\PLUGLIST.EXE", 12170); }, 24},
    // FreeDOS: 10 reads for 4805 bytes of redirected output written in 57 pieces.
    {"small_writes_read_each_sector_once", 20,
     [](sector_buffers& b) {
         for (uint32_t at = 0; at < 4805; at += 85) b.write("C:\\OUT.TXT", at, 4805 - at < 85 ? 4805 - at : 85);
     },
     10},
    {"small_reads_of_one_sector_read_it_once", 20,
     [](sector_buffers& b) { for (uint32_t at = 0; at < 512; at += 16) b.read("C:\\A.DAT", 4096, at, 16); }, 1},
    {"whole_sector_passes_the_buffers_each_time", 20,
     [](sector_buffers& b) { for (int i = 0; i < 3; ++i) b.read("C:\\A.DAT", 4096, 512, 512); }, 3},
    {"nothing_is_read_past_the_end_of_the_file", 20, [](sector_buffers& b) { b.read("C:\\A.DAT", 600, 0, 4096); }, 2},
    {"a_read_across_a_sector_edge_takes_both", 20, [](sector_buffers& b) { b.read("C:\\A.DAT", 4096, 500, 24); }, 2},
    {"same_sector_of_two_files_is_two", 20,
     [](sector_buffers& b) { b.read("C:\\A.DAT", 4096, 0, 16); b.read("C:\\B.DAT", 4096, 0, 16); b.read("C:\\A.DAT", 4096, 0, 16); },
     2},
    // The least recently used buffer goes: with 3 buffers, a sector used 3 sectors ago is gone.
    {"least_recently_used_sector_is_read_again", 3,
     [](sector_buffers& b) { for (uint32_t s : {0, 1, 2, 3, 0}) b.read("C:\\A.DAT", 4096, s * 512, 16); }, 5},
    {"a_sector_used_again_is_kept", 3,
     [](sector_buffers& b) { for (uint32_t s : {0, 1, 2, 0, 3, 0}) b.read("C:\\A.DAT", 4096, s * 512, 16); }, 4},
};

class SectorBuffers : public testing::TestWithParam<buffers_row> {};

TEST_P(SectorBuffers, ReadWhatADosReads) {
    sector_buffers buffers(GetParam().buffers);
    GetParam().run(buffers);
    EXPECT_EQ(buffers.sectors_read(), GetParam().sectors);
}

INSTANTIATE_TEST_SUITE_P(Table, SectorBuffers, testing::ValuesIn(ROWS), row_name());

}  // namespace
