// NAMEBOOK.DAT damaged part by part: a lookup gives the right name, "unknown" where the sound
// book says so, or the damage; never another vendor's name or a name made of the wrong bytes.
//
// Input: up to 8 damage steps (part_damage.h: kind, family, two part numbers; the families are
// the file's 4-, 16- and 512-byte pieces), then vendor IDs to look up (words, the bus in the low
// bit of a byte before each). Every vendor of the book is looked up as well.
#include <cstdio>
#include <map>

#include "lookups/vendor_book.h"
#include "lookups/tools/namebook_builder.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/part_damage.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {

constexpr char BOOK_PATH[] = "NAMEBOOK.DAT";
constexpr size_t DAMAGE_STEPS = 8;
constexpr size_t LOOKUPS = 8;

uint32_t key_of(uint8_t bus, uint16_t id) { return static_cast<uint32_t>(bus) << 16 | id; }

struct sound_book {
    std::vector<namebook_builder::vendor_entry> entries;
    std::map<uint32_t, std::string> names;
    std::string bytes;
    std::vector<std::vector<file_part>> families;
};

// Names of growing length on both buses, so the book spans many blocks of either list.
const sound_book& book() {
    static const sound_book made = [] {
        sound_book b;
        for (int i = 1; i <= 300; ++i) {
            uint8_t bus = i % 3 == 0 ? bus_pci : bus_usb;
            std::string name = "Vendor " + std::to_string(i) + std::string(static_cast<size_t>(i % 33), 'a' + i % 26);
            b.entries.push_back({bus, static_cast<uint16_t>(i * 0x5B), name.substr(0, BOOK_NAME_LIMIT)});
            b.names[key_of(bus, static_cast<uint16_t>(i * 0x5B))] = name.substr(0, BOOK_NAME_LIMIT);
        }
        std::vector<uint8_t> bytes = namebook_builder::build_book(b.entries);
        b.bytes.assign(bytes.begin(), bytes.end());
        for (size_t size : {4, 16, 512}) b.families.push_back(pieces_of(0, b.bytes.size(), size));
        return b;
    }();
    return made;
}

void check_lookup(uint8_t bus, uint16_t id, const std::string& account) {
    char name[BOOK_NAME_LIMIT + 1];
    book_result result = lookup_vendor_name(BOOK_PATH, bus, id, name);
    auto known = book().names.find(key_of(bus, id));
    char what[32];
    snprintf(what, sizeof what, "%s %04Xh: ", bus == bus_pci ? "PCI" : "USB", id);
    if (result == book_damaged) return;
    if (known == book().names.end()) {
        fuzz_require(result == book_unknown, "a damaged book names a vendor it does not list",
                     what + fuzz_show(result == book_found ? name : "(missing)") + " after " + account);
    } else {
        fuzz_require(result == book_found && known->second == name, "a damaged book gives a wrong name",
                     what + fuzz_show(result == book_found ? name : "(no name)") + " for " + known->second + " after " +
                         account);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    fuzz_start(1, nullptr);
    std::string file = book().bytes;
    std::string account = damage_parts(file, in, book().families, DAMAGE_STEPS);
    fake.files[BOOK_PATH] = file;
    for (size_t i = 0; i < LOOKUPS && !in.empty(); ++i) {
        uint8_t bus = in.byte() & 1;
        check_lookup(bus, in.word(), account);
    }
    for (const auto& e : book().entries) check_lookup(e.bus, e.id, account);
    fuzz_require(fake.open_files.empty(), "a lookup left the book open", account);
    return 0;
}
