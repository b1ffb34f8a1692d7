// The reader of NAMEBOOK.DAT: names found by bus and ID, unknown IDs, missing and damaged files.
#include "lookups/vendor_book.h"

#include <gtest/gtest.h>

#include <vector>

#include "lookups/part_check.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/lookups/book_fixture.h"
#include "tests/unit/row_name.h"

namespace {

// Checks lookup_vendor_name against books built in memory and stored as a fake file under this
// path. Each test builds its bytes with book_bytes, spoils them if it is about damage, hands them
// to use_book and asks through look_up. The four outcomes found, unknown, missing and damaged must
// stay apart, because a caller shows a different text for each. Other tests bound how many bytes a
// lookup may read, and the last group repairs the block check after the damage so that the checks
// on the records themselves are reached.
constexpr char BOOK_PATH[] = "C:\\UTILS\\NAMEBOOK.DAT";

struct lookup_answer {
    book_result result;
    std::string name;
};

// The buffer has one byte more than the longest name, for the NUL. The name is handed on only for
// book_found; for other results the test takes no view of what the buffer holds.
lookup_answer look_up(uint8_t bus, uint16_t id) {
    char name[BOOK_NAME_LIMIT + 1] = "untouched";
    book_result result = lookup_vendor_name(BOOK_PATH, bus, id, name);
    return {result, result == book_found ? std::string(name) : std::string()};
}

class VendorBook : public ::testing::Test {
protected:
    void SetUp() override { fake_reset(); }
    void use_book(const std::string& bytes) { fake.files[BOOK_PATH] = bytes; }
};

TEST_F(VendorBook, SameIdOnBothBusesGivesEachBusItsOwnName) {
    // Both entries have ID 8086h, so a search that ignored the bus would give the same name twice.
    use_book(book_bytes({{bus_usb, 0x8086, "Intel Corp. (USB list)"}, {bus_pci, 0x8086, "Intel Corporation"}}));
    EXPECT_EQ(look_up(bus_pci, 0x8086).name, "Intel Corporation");
    EXPECT_EQ(look_up(bus_usb, 0x8086).name, "Intel Corp. (USB list)");
}

TEST_F(VendorBook, EveryVendorOfAManyBlockBookIsFoundAtBlockEdgesToo) {
    auto entries = many_usb_vendors(600);
    std::string bytes = book_bytes(entries);
    // Without this guard a change of block size could shrink the book to a few blocks, and the
    // loop would no longer cross many block edges.
    ASSERT_GT(bytes.size(), book_file_size(8));  // the names fill many blocks
    use_book(bytes);
    for (const auto& e : entries) {
        lookup_answer answer = look_up(e.bus, e.id);
        // ASSERT stops at the first wrong vendor, where EXPECT could report up to 600 of them.
        ASSERT_EQ(answer.result, book_found) << std::hex << e.id;
        ASSERT_EQ(answer.name, e.name) << std::hex << e.id;
    }
}

struct id_case {
    const char* name;
    uint16_t id;
};
void PrintTo(const id_case& c, std::ostream* os) { *os << std::hex << c.id; }

// The book of many_usb_vendors(600): IDs 0010h to 2580h, one every 10h.
class VendorBookUnlistedId : public VendorBook, public testing::WithParamInterface<id_case> {};

TEST_P(VendorBookUnlistedId, IsUnknown) {
    use_book(book_bytes(many_usb_vendors(600)));
    EXPECT_EQ(look_up(bus_usb, GetParam().id).result, book_unknown);
}

// The IDs aim at the ends and the gaps of the search: 000Fh lies before the first key, 2581h after
// the last, and 1235h between the listed 1230h and 1240h.
INSTANTIATE_TEST_SUITE_P(Table, VendorBookUnlistedId, testing::Values(
    id_case{"id_0", 0x0000},
    id_case{"just_below_the_first", 0x000F},
    id_case{"just_above_the_first", 0x0011},
    id_case{"between_two_in_the_middle", 0x1235},
    id_case{"just_above_the_last", 0x2581},
    id_case{"highest_id", 0xFFFF}), row_name());

TEST_F(VendorBook, AnIdListedOnTheOtherBusOnlyIsUnknown) {
    use_book(book_bytes(many_usb_vendors(600)));
    // 0010h is the first USB vendor. A bus without any entries in the book is a normal case and
    // must not be taken for damage.
    EXPECT_EQ(look_up(bus_pci, 0x0010).result, book_unknown);
}

// The header, one key a step of the binary search over the bus's blocks, and one block.
class VendorBookLookup : public VendorBook, public testing::WithParamInterface<id_case> {};

TEST_P(VendorBookLookup, ReadsTheHeaderAKeyAStepAndOneBlock) {
    std::string bytes = book_bytes(many_usb_vendors(600));
    use_book(bytes);
    // The count is stored low byte first. The masks undo the sign extension of char, without which
    // a byte of 80h or more would set all the higher bits.
    uint16_t blocks = static_cast<uint16_t>((bytes[offsetof(book_header, block_count)] & 0xFF) |
                                            (bytes[offsetof(book_header, block_count) + 1] & 0xFF) << 8);
    ASSERT_GE(blocks, 16) << "the search must take several steps";
    size_t steps = 0;
    // Counts the steps when the larger half is left each time: 16 blocks go 8, 4, 2, 1 in 4 steps,
    // 17 go 9, 5, 3, 2, 1 in 5.
    for (uint16_t n = blocks; n > 1; n = static_cast<uint16_t>(n - n / 2)) ++steps;
    // Set to 0 right before the lookup, so that the count covers this one search.
    fake.file_bytes_read = 0;
    ASSERT_EQ(look_up(bus_usb, GetParam().id).result, book_found);
    // Each step reads a key of 2 bytes. With 5 steps the limit is the header, 10 bytes and one
    // block, so reading a whole block per step would fail.
    EXPECT_LE(fake.file_bytes_read, sizeof(book_header) + 2 * steps + BOOK_BLOCK_SIZE);
    // Halves of unequal size let some searches end one step early, hence the lower bound of one
    // key less.
    EXPECT_GE(fake.file_bytes_read, sizeof(book_header) + 2 * (steps - 1) + BOOK_BLOCK_SIZE);
    EXPECT_TRUE(fake.open_files.empty()) << "the file was left open";
}

INSTANTIATE_TEST_SUITE_P(Table, VendorBookLookup, testing::Values(
    id_case{"first_vendor", 0x0010},
    id_case{"vendor_in_the_middle", 0x1230},
    id_case{"last_vendor", 600 * 0x10}), row_name());

TEST_F(VendorBook, AMissingFileIsToldApartFromAnUnknownId) {
    // No use_book call comes before this, so the fake has no file under the path.
    EXPECT_EQ(look_up(bus_pci, 0x8086).result, book_missing);
}

// Each case spoils a sound book in one way; the reader must not trust it.
struct damage_case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. The
    // string is changed in place, and its length may change too.
    void (*spoil)(std::string& bytes);
};
void PrintTo(const damage_case& c, std::ostream* os) { *os << c.name; }

class VendorBookDamaged : public VendorBook, public testing::WithParamInterface<damage_case> {};

TEST_P(VendorBookDamaged, IsReportedNotTrusted) {
    // Forty vendors keep the book small.
    auto entries = many_usb_vendors(40);
    std::string bytes = book_bytes(entries);
    GetParam().spoil(bytes);
    use_book(bytes);
    // The last vendor lies in the last block, which the block cases spoil.
    EXPECT_EQ(look_up(bus_usb, entries.back().id).result, book_damaged);
}

// The XOR cases change the byte whatever it held, while a fixed value might happen to equal it.
// The changed bus count belongs to the second entry of the buses array. The padding case shows
// that the check covers the unused end of a block as well as its records.
INSTANTIATE_TEST_SUITE_P(Table, VendorBookDamaged, testing::Values(
    damage_case{"cut_short_by_one_byte", [](std::string& b) { b.pop_back(); }},
    damage_case{"one_byte_too_long", [](std::string& b) { b.push_back('\0'); }},
    damage_case{"empty", [](std::string& b) { b.clear(); }},
    damage_case{"wrong_magic", [](std::string& b) { b[offsetof(book_header, magic)] = 'X'; }},
    damage_case{"unknown_format", [](std::string& b) { b[offsetof(book_header, format)] = BOOK_FORMAT + 1; }},
    damage_case{"format_before_blocks_of_half_a_sector", [](std::string& b) { b[offsetof(book_header, format)] = 4; }},
    damage_case{"block_count_of_0",
                [](std::string& b) { b[offsetof(book_header, block_count)] = 0; b[offsetof(book_header, block_count) + 1] = 0; }},
    damage_case{"a_bus_block_count_changed",
                [](std::string& b) { b[offsetof(book_header, buses) + sizeof(book_bus_blocks) + 2] ^= 1; }},
    damage_case{"name_byte_changed_in_the_block", [](std::string& b) { b[b.size() - BOOK_BLOCK_SIZE + 16] ^= 0x20; }},
    damage_case{"zero_padding_of_the_block_changed", [](std::string& b) { b[b.size() - 1] = 'x'; }}), row_name());

// A block whose check is right but whose records are not: the reader must stay inside the
// block and not believe the lengths. The book holds 0001h "Alpha" and 0002h "Beta" in one block.
const size_t BLOCK = book_block_offset(1, 0);
// The records follow the block head directly, and each name follows its record head, so the
// offsets in the table below are sums of these sizes.
const size_t FIRST_RECORD = BLOCK + sizeof(block_head);

struct record_case {
    const char* name;
    size_t at;
    char value;
    uint16_t id;  // looked up: the search must pass the spoilt record to answer
};
void PrintTo(const record_case& c, std::ostream* os) { *os << c.name; }

class VendorBookLyingRecord : public VendorBook, public testing::WithParamInterface<record_case> {};

TEST_P(VendorBookLyingRecord, IsDamageEvenWithARightCheck) {
    const record_case& c = GetParam();
    std::string spoiled = book_bytes({{bus_usb, 0x0001, "Alpha"}, {bus_usb, 0x0002, "Beta"}});
    // The damage has to come before the check is worked out, or the check would give it away and
    // the record tests would not be reached.
    spoiled[c.at] = c.value;
    // The upper limit is a 16-bit field, so its second byte is cleared too and the block claims to
    // end at 0000h, below both of its records.
    if (c.at == BLOCK + offsetof(block_head, high)) spoiled[c.at + 1] = 0;
    // The first 4 bytes of the block hold the check itself and are left out of the sum. The start
    // value depends on the block's place in the book, here place 0.
    const uint32_t check = part_check(part_check_start(book_block_place(0)), &spoiled[BLOCK + 4], BOOK_BLOCK_SIZE - 4);
    // Stored low byte first: a check of 11223344h would be written as 44h, 33h, 22h, 11h.
    for (int i = 0; i < 4; ++i) spoiled[BLOCK + i] = static_cast<char>(check >> (8 * i));
    use_book(spoiled);
    EXPECT_EQ(look_up(bus_usb, c.id).result, book_damaged);
}

// 41 is one above the limit of 40. A count of 200 matters only to a search that gets past both
// real records, so 0003h is asked for. The out-of-order case skips the 5 letters of Alpha and
// turns the second ID from 0002h into 0000h, below the 0001h before it. In the last case 0000h is
// looked up because it still lies within the block's false upper limit.
INSTANTIATE_TEST_SUITE_P(Table, VendorBookLyingRecord, testing::Values(
    record_case{"name_longer_than_the_column_limit", FIRST_RECORD + offsetof(record_head, length), 41, 0x0002},
    record_case{"record_count_beyond_the_records", BLOCK + offsetof(block_head, record_count), static_cast<char>(200), 0x0003},
    record_case{"control_character_in_a_name", FIRST_RECORD + sizeof(record_head), '\n', 0x0001},
    record_case{"ids_out_of_order", FIRST_RECORD + sizeof(record_head) + 5 + offsetof(record_head, id), 0, 0x0002},
    record_case{"a_record_above_the_block_range", BLOCK + offsetof(block_head, high), 0x00, 0x0000}), row_name());

}  // namespace
