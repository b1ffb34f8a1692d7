// The reader of NAMEBOOK.DAT: names found by bus and ID, unknown IDs, missing and damaged files.
#include "lookups/vendor_book.h"

#include <gtest/gtest.h>

#include <vector>

#include "lookups/part_check.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/lookups/book_fixture.h"

namespace {

constexpr char BOOK_PATH[] = "C:\\UTILS\\NAMEBOOK.DAT";

struct lookup_answer {
    book_result result;
    std::string name;
};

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
    use_book(book_bytes({{bus_usb, 0x8086, "Intel Corp. (USB list)"}, {bus_pci, 0x8086, "Intel Corporation"}}));
    EXPECT_EQ(look_up(bus_pci, 0x8086).name, "Intel Corporation");
    EXPECT_EQ(look_up(bus_usb, 0x8086).name, "Intel Corp. (USB list)");
}

TEST_F(VendorBook, EveryVendorOfAManyBlockBookIsFoundAtBlockEdgesToo) {
    auto entries = many_usb_vendors(600);
    std::string bytes = book_bytes(entries);
    ASSERT_GT(bytes.size(), book_file_size(8));  // the names fill many blocks
    use_book(bytes);
    for (const auto& e : entries) {
        lookup_answer answer = look_up(e.bus, e.id);
        ASSERT_EQ(answer.result, book_found) << std::hex << e.id;
        ASSERT_EQ(answer.name, e.name) << std::hex << e.id;
    }
}

TEST_F(VendorBook, IdsBetweenBeforeAndAfterTheListedOnesAreUnknown) {
    use_book(book_bytes(many_usb_vendors(600)));
    for (uint16_t id : {0x0000, 0x000F, 0x0011, 0x1235, 0x2581, 0xFFFF})
        EXPECT_EQ(look_up(bus_usb, id).result, book_unknown) << std::hex << id;
    EXPECT_EQ(look_up(bus_pci, 0x0010).result, book_unknown);  // listed on the other bus only
}

// The header, one key a step of the binary search over the bus's blocks, and one block.
TEST_F(VendorBook, ReadsTheHeaderAKeyAStepAndOneBlock) {
    std::string bytes = book_bytes(many_usb_vendors(600));
    use_book(bytes);
    uint16_t blocks = static_cast<uint16_t>((bytes[offsetof(book_header, block_count)] & 0xFF) |
                                            (bytes[offsetof(book_header, block_count) + 1] & 0xFF) << 8);
    ASSERT_GE(blocks, 16) << "the search must take several steps";
    size_t steps = 0;
    for (uint16_t n = blocks; n > 1; n = static_cast<uint16_t>(n - n / 2)) ++steps;
    for (uint16_t id : {0x0010, 0x1230, 600 * 0x10}) {
        fake.file_bytes_read = 0;
        ASSERT_EQ(look_up(bus_usb, id).result, book_found) << std::hex << id;
        EXPECT_LE(fake.file_bytes_read, sizeof(book_header) + 2 * steps + BOOK_BLOCK_SIZE) << std::hex << id;
        EXPECT_GE(fake.file_bytes_read, sizeof(book_header) + 2 * (steps - 1) + BOOK_BLOCK_SIZE) << std::hex << id;
    }
    EXPECT_TRUE(fake.open_files.empty()) << "the file was left open";
}

TEST_F(VendorBook, AMissingFileIsToldApartFromAnUnknownId) {
    EXPECT_EQ(look_up(bus_pci, 0x8086).result, book_missing);
}

// Each case spoils a sound book in one way; the reader must not trust it.
struct damage_case {
    const char* what;
    void (*spoil)(std::string& bytes);
};

const damage_case DAMAGE_CASES[] = {
    {"cut short by one byte", [](std::string& b) { b.pop_back(); }},
    {"one byte too long", [](std::string& b) { b.push_back('\0'); }},
    {"empty", [](std::string& b) { b.clear(); }},
    {"wrong magic", [](std::string& b) { b[offsetof(book_header, magic)] = 'X'; }},
    {"unknown format", [](std::string& b) { b[offsetof(book_header, format)] = BOOK_FORMAT + 1; }},
    {"the format before the blocks of half a sector", [](std::string& b) { b[offsetof(book_header, format)] = 4; }},
    {"block count of 0", [](std::string& b) { b[offsetof(book_header, block_count)] = 0; b[offsetof(book_header, block_count) + 1] = 0; }},
    {"a bus's block count changed", [](std::string& b) { b[offsetof(book_header, buses) + sizeof(book_bus_blocks) + 2] ^= 1; }},
    {"name byte changed in the looked-up block", [](std::string& b) { b[b.size() - BOOK_BLOCK_SIZE + 16] ^= 0x20; }},
    {"zero padding of the looked-up block changed", [](std::string& b) { b[b.size() - 1] = 'x'; }},
};

TEST_F(VendorBook, ADamagedBookIsReportedNotTrusted) {
    auto entries = many_usb_vendors(40);
    for (const damage_case& c : DAMAGE_CASES) {
        std::string bytes = book_bytes(entries);
        c.spoil(bytes);
        use_book(bytes);
        // The last vendor lies in the last block, which the block cases spoil.
        EXPECT_EQ(look_up(bus_usb, entries.back().id).result, book_damaged) << c.what;
    }
}

// A block whose check is right but whose records are not: the reader must stay inside the
// block and not believe the lengths.
TEST_F(VendorBook, RecordsThatLieAboutTheirLengthAreDamageEvenWithARightCheck) {
    std::string bytes = book_bytes({{bus_usb, 0x0001, "Alpha"}, {bus_usb, 0x0002, "Beta"}});
    size_t block = book_block_offset(1, 0);
    auto reseal = [&](std::string& b) {
        uint32_t check = part_check(part_check_start(book_block_place(0)), &b[block + 4], BOOK_BLOCK_SIZE - 4);
        for (int i = 0; i < 4; ++i) b[block + i] = static_cast<char>(check >> (8 * i));
    };
    const size_t first_record = block + sizeof(block_head);
    struct record_case {
        const char* what;
        size_t at;
        char value;
        uint16_t id;  // looked up: the search must pass the spoilt record to answer
    } cases[] = {
        {"name longer than the column limit", first_record + offsetof(record_head, length), 41, 0x0002},
        {"record count beyond the records", block + offsetof(block_head, record_count), static_cast<char>(200), 0x0003},
        {"control character in a name", first_record + sizeof(record_head), '\n', 0x0001},
        {"IDs out of order", first_record + sizeof(record_head) + 5 + offsetof(record_head, id), 0, 0x0002},
        {"a record above the block's range", block + offsetof(block_head, high), 0x00, 0x0000},
    };
    for (const record_case& c : cases) {
        std::string spoiled = bytes;
        spoiled[c.at] = c.value;
        if (c.at == block + offsetof(block_head, high)) spoiled[c.at + 1] = 0;
        reseal(spoiled);
        use_book(spoiled);
        EXPECT_EQ(look_up(bus_usb, c.id).result, book_damaged) << c.what;
    }
}

}  // namespace
