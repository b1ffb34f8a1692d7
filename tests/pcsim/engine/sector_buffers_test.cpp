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

// A batch file of one sector, which the shell reads to its end after each program it starts.
constexpr uint32_t BATCH_BYTES = 300;

void load_com(sector_buffers& b, const std::string& file, uint32_t size) {
    b.load(file, size, MZ_HEADER_BYTES, 0, size);
}
void load_exe(sector_buffers& b, const std::string& file, uint32_t size) {
    b.load(file, size, MZ_HEADER_BYTES, EXE_HEADER_PARAGRAPHS_BYTES, size - EXE_HEADER_PARAGRAPHS_BYTES);
}
// Three runs of a lookup program as a batch file starts them: the shell reads on in the batch file after each.
void three_runs_from_a_batch(sector_buffers& b, void (*load)(sector_buffers&, const std::string&, uint32_t),
                             uint32_t size) {
    for (int i = 0; i < 3; ++i) {
        load(b, "C:\\NAMEBOOK.COM", size);
        b.read("A:\\AUTOEXEC.BAT", BATCH_BYTES, 0, BATCH_BYTES);
    }
}

struct buffers_row {
    const char* name;
    uint16_t buffers;
    std::function<void(sector_buffers&)> run;
    uint64_t sectors;
};

const buffers_row ROWS[] = {
    // FreeDOS: the header sector through a buffer, then the image's four whole sectors straight to
    // memory and its last part-sector through a buffer.
    {"com_of_five_sectors_loaded_once", 20, [](sector_buffers& b) { load_com(b, "C:\\NAMEBOOK.COM", 2529); }, 6},
    // FreeDOS: 6, then 5 for each later run, and the batch file's sector after each run (3). The
    // header's sector stays in its buffer; the last part-sector and the batch file's, each read to
    // the file's end, take each other's buffer before any other.
    {"com_of_five_sectors_loaded_three_times", 20,
     [](sector_buffers& b) { three_runs_from_a_batch(b, load_com, 2529); }, 19},
    // FreeDOS: 5, then 4 for each later run of a 2558-byte MZ program, and the batch file's sector
    // after each run (3): its image begins in the header's sector, which stays in its buffer, so only
    // the three sectors between that and the last go straight to memory.
    {"exe_of_five_sectors_loaded_three_times", 20,
     [](sector_buffers& b) { three_runs_from_a_batch(b, load_exe, 2558); }, 16},
    // A read that ends a file gives its buffer first: with 3 buffers, the next miss takes it, though
    // sector 0 was used before it.
    {"sector_read_to_the_file_end_is_given_first", 3,
     [](sector_buffers& b) {
         b.read("C:\\A.DAT", 4096, 0, 16);
         b.read("C:\\B.DAT", 100, 0, 100);
         b.read("C:\\A.DAT", 4096, 512, 16);
         b.read("C:\\A.DAT", 4096, 0, 16);
         b.read("C:\\B.DAT", 100, 0, 100);
     },
     4},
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
