// Parts of NAMEBOOK.DAT and LEXIDESK.DAT swapped, zeroed, shifted or duplicated: the lookup that
// reads them writes the damage text, never a wrong name or description.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame/output.h"
#include "lookups/book_layout.h"
#include "lookups/class_table.h"
#include "lookups/desk_layout.h"
#include "lookups/error_texts.h"
#include "lookups/lexidesk.h"
#include "lookups/namebook.h"
#include "lookups/tools/desk_builder.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/lookups/book_fixture.h"
#include "tests/unit/row_name.h"

namespace {

// Each case builds an intact data file in memory, spoils one part of it and asks the lookup
// program a question that needs this part. Helpers find the parts by walking the header and
// directory with the layout's own offsets, and the rows of DAMAGES combine them with a kind of
// damage. DamagedParts::run puts the bytes into the fake platform as a file beside the program,
// runs NAMEBOOK or LEXIDESK and returns what was written. The intact file is asked first, so that
// a damage text can come only from the damage.
const std::string BOOK_PATH = "C:\\UTILS\\NAMEBOOK.DAT";
const std::string DESK_PATH = "C:\\UTILS\\LEXIDESK.DAT";

// Low byte first. The casts to uint8_t matter where char is signed: byte 86h would otherwise
// extend to FF86h and spoil the high byte. 86h 80h gives 8086h.
uint16_t word_at(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A range of bytes in the file, counted from its start.
struct part {
    size_t offset, length;
};

void swap_parts(std::string& b, part x, part y) {
    // Both pieces are copied before either is written, or the second copy could already hold the
    // first piece.
    std::string first = b.substr(x.offset, x.length);
    std::string second = b.substr(y.offset, y.length);
    // On a mismatch this leaves swap_parts alone, not the test, and it does so before anything is
    // written. Pieces of one length keep the file size and the offsets behind them.
    ASSERT_EQ(x.length, y.length) << "parts of one length";
    b.replace(x.offset, x.length, second);
    b.replace(y.offset, y.length, first);
}
void zero_part(std::string& b, part x) { std::fill_n(b.begin() + static_cast<long>(x.offset), x.length, '\0'); }
// The last byte moves to the front and the others go up by one. The part keeps its length and the
// same byte values, so a plain sum over it would not notice.
void shift_part(std::string& b, part x) {
    std::rotate(b.begin() + static_cast<long>(x.offset), b.begin() + static_cast<long>(x.offset + x.length - 1),
                b.begin() + static_cast<long>(x.offset + x.length));
}
// Of `over` just the offset counts: as many bytes are overwritten as `from` has, whatever the
// length of `over`.
void duplicate_part(std::string& b, part from, part over) { b.replace(over.offset, from.length, b.substr(from.offset, from.length)); }

// A book of many PCI vendors with Intel in a block between others, and a USB vendor.
std::string sample_book() {
    std::vector<namebook_builder::vendor_entry> entries;
    // The IDs run from 0210h to F010h in steps of 200h, so 8086h falls between 8010h and 8210h and
    // has PCI neighbours on both sides, which the rows on neighbouring blocks need.
    for (uint16_t i = 1; i <= 120; ++i) entries.push_back({bus_pci, static_cast<uint16_t>(i * 0x200 + 0x10), "Vendor " + std::to_string(i)});
    entries.push_back({bus_pci, 0x8086, "Intel Corporation"});
    entries.push_back({bus_usb, 0x046D, "Logitech, Inc."});
    return book_bytes(entries);
}

// The block of `bus` that covers `id` in the sample book: found by the blocks' ranges, not by the reader.
part block_of(const std::string& b, uint16_t id, uint8_t bus = bus_pci) {
    // The total number of blocks is needed for the offset of any block, besides the bus's own
    // first block and count.
    uint16_t count = word_at(b, offsetof(book_header, block_count));
    size_t blocks = offsetof(book_header, buses) + bus * sizeof(book_bus_blocks);
    uint16_t first = word_at(b, blocks + offsetof(book_bus_blocks, first_block));
    for (uint16_t n = first; n < first + word_at(b, blocks + offsetof(book_bus_blocks, block_count)); ++n) {
        size_t at = book_block_offset(count, n);
        // Both bounds belong to the block. An ID in the gap between two blocks is found in neither
        // and ends in the failure below.
        if (word_at(b, at + offsetof(block_head, low)) <= id && id <= word_at(b, at + offsetof(block_head, high)))
            return {at, BOOK_BLOCK_SIZE};
    }
    ADD_FAILURE() << "no block holds " << std::hex << id;
    return {0, 0};
}
// Doesn't look for the end of the blocks: the caller must pass one that has another behind it, as
// the block of 0210h has.
part next_block(part p) { return {p.offset + BOOK_BLOCK_SIZE, BOOK_BLOCK_SIZE}; }
// One 2-byte key per PCI block, from key 0 on. The count is taken from the first entry of `buses`,
// so this holds for PCI alone.
part keys_of_pci(const std::string& b) {
    return {book_key_offset(0), 2u * word_at(b, offsetof(book_header, buses) + offsetof(book_bus_blocks, block_count))};
}

// The section of `key` in the shipped desk, its check included.
part section_of(const std::string& b, uint16_t key) {
    uint16_t count = word_at(b, offsetof(desk_header, section_count));
    // An entry stores just the end of its section; the start is the end of the one before, and for
    // the first the end of the directory. With ends of 100 and 180 the second section is 80 bytes
    // from 100.
    size_t start = sizeof(desk_header) + count * sizeof(desk_entry);
    for (uint16_t i = 0; i < count; ++i) {
        size_t entry = sizeof(desk_header) + i * sizeof(desk_entry);
        size_t end = word_at(b, entry + offsetof(desk_entry, end));
        if (word_at(b, entry + offsetof(desk_entry, key)) == key) return {start, end - start};
        start = end;
    }
    ADD_FAILURE() << "no section " << key;
    return {0, 0};
}
// Bytes `from` to `from + length` of a section's records.
part inside(part section, size_t from, size_t length) {
    // The section head is skipped, so the stored check stays as built and the records alone
    // change.
    return {section.offset + sizeof(desk_section_head) + from, length};
}
part directory_entry(uint16_t i) { return {sizeof(desk_header) + i * sizeof(desk_entry), sizeof(desk_entry)}; }

// `spoil` is a plain function pointer, so the lambdas in the table can't capture anything and find
// their part from the bytes. `tail` must ask for something the intact file can answer.
struct damage_row {
    const char* name;
    bool in_book;                                  // NAMEBOOK.DAT, else LEXIDESK.DAT
    void (*spoil)(std::string& bytes);
    const char* tail;                              // the question whose part was spoilt
};

// A block or section moved whole keeps its bytes, so a check over these bytes alone would still
// hold; such rows ask that its place counts too. Where two sections differ in length, a piece of
// one length is swapped, so that the directory still fits.
const damage_row DAMAGES[] = {
    {"book_two_16_byte_pieces_of_a_block_swapped", true,
     [](std::string& b) { part p = block_of(b, 0x8086); swap_parts(b, {p.offset + 16, 16}, {p.offset + 32, 16}); }, " PCI 8086h"},
    {"book_block_zeroed", true, [](std::string& b) { zero_part(b, block_of(b, 0x8086)); }, " PCI 8086h"},
    {"book_block_shifted_by_a_byte", true, [](std::string& b) { shift_part(b, block_of(b, 0x8086)); }, " PCI 8086h"},
    {"book_neighbour_duplicated_over_a_block", true,
     [](std::string& b) { part p = block_of(b, 0x8086); duplicate_part(b, {p.offset - BOOK_BLOCK_SIZE, BOOK_BLOCK_SIZE}, p); },
     " PCI 8086h"},
    {"book_block_duplicated_over_its_neighbour", true,
     [](std::string& b) { part p = block_of(b, 0x0210); duplicate_part(b, next_block(p), p); }, " PCI 0210h"},
    {"book_two_blocks_swapped", true,
     [](std::string& b) { part p = block_of(b, 0x8086); swap_parts(b, {p.offset - BOOK_BLOCK_SIZE, BOOK_BLOCK_SIZE}, p); },
     " PCI 8086h"},
    {"book_blocks_of_both_buses_swapped", true,
     [](std::string& b) { swap_parts(b, block_of(b, 0x8086), block_of(b, 0x046D, bus_usb)); }, " PCI 8086h"},
    {"book_keys_zeroed", true, [](std::string& b) { zero_part(b, keys_of_pci(b)); }, " PCI 8086h"},
    {"book_keys_shifted_by_a_byte", true, [](std::string& b) { shift_part(b, keys_of_pci(b)); }, " PCI 8086h"},
    {"book_header_zeroed", true, [](std::string& b) { zero_part(b, {0, sizeof(book_header)}); }, " USB 046Dh"},
    {"book_header_bus_counts_swapped", true,
     [](std::string& b) { swap_parts(b, {offsetof(book_header, buses), 4}, {offsetof(book_header, buses) + 4, 4}); },
     " USB 046Dh"},
    {"desk_sections_of_two_classes_swapped", false,
     [](std::string& b) { swap_parts(b, section_of(b, 0x05), {section_of(b, 0x00).offset, section_of(b, 0x05).length}); },
     " DeviceDescription 0 0 0 5 0 0"},
    {"desk_hub_and_video_sections_swapped", false,
     [](std::string& b) {
         part hub = section_of(b, 0x09), video = section_of(b, 0x0E);
         // The shorter length is used for both, so neither piece reaches into the section behind.
         size_t length = std::min(hub.length, video.length);
         swap_parts(b, {hub.offset, length}, {video.offset, length});
     },
     " DeviceDescription 9 0 0 9 0 0"},
    {"desk_vendor_section_duplicated_from_another", false,
     [](std::string& b) { duplicate_part(b, section_of(b, 0x0B), section_of(b, 0xFF)); }, " DeviceDescription 0 0 0 255 0 0"},
    {"desk_error_section_zeroed", false, [](std::string& b) { zero_part(b, section_of(b, DESK_KEY_DRIVER_ERRORS)); },
     " Int14ErrorCode 0007h"},
    {"desk_status_section_zeroed", false, [](std::string& b) { zero_part(b, section_of(b, DESK_KEY_TD_STATUS)); },
     " TDStatusCode 0040h"},
    {"desk_two_16_byte_pieces_of_a_section_swapped", false,
     [](std::string& b) { part hub = section_of(b, 0x09); swap_parts(b, inside(hub, 0, 16), inside(hub, 16, 16)); },
     " DeviceDescription 9 0 0 9 0 0"},
    {"desk_section_shifted_by_a_byte", false, [](std::string& b) { shift_part(b, section_of(b, DESK_KEY_DRIVER_ERRORS)); },
     " Int14ErrorCode 0007h"},
    {"desk_two_directory_entries_swapped", false, [](std::string& b) { swap_parts(b, directory_entry(1), directory_entry(2)); },
     " DeviceDescription 0 0 0 1 0 0"},
};

class DamagedParts : public testing::TestWithParam<damage_row> {
protected:
    void SetUp() override {
        fake_reset();
        // A global of the program itself, which fake_reset() need not know: an address from an
        // earlier test would send the text to the call-back instead of the output.
        callback_address = {0, 0};
    }
    std::string run(const damage_row& row, const std::string& bytes) {
        // Called twice in a test, so the first answer has to go before the second is read.
        fake.written.clear();
        fake.command_tail_area = std::string(row.tail) + "\r";
        if (row.in_book) {
            // The length is given to keep the closing zero byte in the string: 21 characters and
            // the zero. Built from the pointer alone, the string would end before it.
            fake.program_path = std::string("C:\\UTILS\\NAMEBOOK.COM\0", 22);
            fake.files[BOOK_PATH] = bytes;
            run_namebook();
        } else {
            fake.program_path = std::string("C:\\UTILS\\LEXIDESK.COM\0", 22);
            fake.files[DESK_PATH] = bytes;
            run_lexidesk();
        }
        return fake.out();
    }
};

TEST_P(DamagedParts, GiveTheDamageTextNotAWrongText) {
    const damage_row& row = GetParam();
    std::vector<uint8_t> desk = desk_builder::build_shipped_desk();
    const std::string sound = row.in_book ? sample_book() : std::string(desk.begin(), desk.end());
    std::string spoilt = sound;
    row.spoil(spoilt);
    ASSERT_NE(spoilt, sound) << "the damage must change the file";
    // The desk has two damage texts, one for descriptions and one for error codes, and the words
    // of the question tell which is due.
    std::string damaged = row.in_book ? TEXT_BOOK_DAMAGED
                          : std::string(row.tail).find("Description") != std::string::npos
                              ? TEXT_DESCRIPTION_DESK_DAMAGED
                              : TEXT_ERROR_DESK_DAMAGED;
    std::string sound_text = run(row, sound);
    // The first letter is left out so that the search finds the word with a capital or a small
    // one.
    ASSERT_EQ(sound_text.find("amaged"), std::string::npos) << "the sound file answers " << sound_text;
    std::string text = run(row, spoilt);
    // Just the beginning is compared, because LEXIDESK fills its texts with blanks up to the width
    // of the question.
    EXPECT_EQ(text.substr(0, damaged.size()), damaged) << "instead of " << sound_text;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedParts, testing::ValuesIn(DAMAGES), row_name());

}  // namespace
