// LEXIDESK.DAT damaged part by part: every question gets the text the sound file gives, or the
// damage text of its width; never another class's description or another code's error text.
//
// Input: up to 8 damage steps (part_damage.h: kind, family, two part numbers; the families are
// the sections that the sound file's directory names, the directory's entries, and the file's
// 16-byte pieces), then questions: a byte picks the kind (description, driver error, status),
// then the codes (three bytes) or the code (a word). A fixed set of questions is asked as well.

#include "lookups/class_table.h"
#include "lookups/desk_layout.h"
#include "lookups/error_texts.h"
#include "lookups/tools/desk_builder.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/part_damage.h"
#include "tests/unit/fakes/fake_platform.h"

namespace {

constexpr size_t DAMAGE_STEPS = 8;
constexpr size_t QUESTIONS = 8;
constexpr char DESK_PATH[] = "C:\\LEXIDESK.DAT";

struct question {
    uint8_t kind;  // 0 description, 1 driver error, 2 transfer status
    uint8_t cls, subclass, protocol;
    uint16_t code;
};

const question FIXED[] = {
    {0, 0x00, 0, 0, 0}, {0, 0x03, 1, 1, 0}, {0, 0x05, 0, 0, 0}, {0, 0x08, 6, 80, 0}, {0, 0x09, 0, 2, 0},
    {0, 0x0E, 1, 0, 0}, {0, 0xE0, 1, 1, 0}, {0, 0xFF, 0, 0, 0}, {1, 0, 0, 0, 0x0007}, {1, 0, 0, 0, 0x0013},
    {2, 0, 0, 0, 0x0040}, {2, 0, 0, 0, 0x0044}, {2, 0, 0, 0, 0x0080},
};

std::string ask(const question& q) {
    char buffer[ERROR_TEXT_COLUMNS + 1];
    if (q.kind == 0) {
        usb_class_codes device{0, 0, 0};
        usb_class_codes interface{q.cls, q.subclass, q.protocol};
        return describe_device(device, interface, buffer);
    }
    return q.kind == 1 ? describe_driver_error(q.code, buffer) : describe_td_status(q.code, buffer);
}

struct sound_desk {
    std::string bytes;
    std::vector<std::vector<file_part>> families;
};

uint16_t word_at(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

const sound_desk& desk() {
    static const sound_desk made = [] {
        sound_desk d;
        std::vector<uint8_t> bytes = desk_builder::build_shipped_desk();
        d.bytes.assign(bytes.begin(), bytes.end());
        uint16_t count = word_at(d.bytes, offsetof(desk_header, section_count));
        std::vector<file_part> sections, entries;
        size_t start = sizeof(desk_header) + count * sizeof(desk_entry);
        for (uint16_t i = 0; i < count; ++i) {
            size_t entry = sizeof(desk_header) + i * sizeof(desk_entry);
            size_t end = word_at(d.bytes, entry + offsetof(desk_entry, end));
            entries.push_back({entry, sizeof(desk_entry)});
            sections.push_back({start, end - start});
            start = end;
        }
        d.families = {sections, entries, pieces_of(0, d.bytes.size(), 16)};
        return d;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    fuzz_start(1, nullptr);
    fake.program_path = std::string("C:\\LEXIDESK.COM\0", 16);
    std::string file = desk().bytes;
    std::string account = damage_parts(file, in, desk().families, DAMAGE_STEPS);
    std::vector<question> questions(std::begin(FIXED), std::end(FIXED));
    for (size_t i = 0; i < QUESTIONS && !in.empty(); ++i) {
        question q{static_cast<uint8_t>(in.byte() % 3), in.byte(), in.byte(), in.byte(), 0};
        q.code = in.word();
        questions.push_back(q);
    }
    for (const question& q : questions) {
        fake.files[DESK_PATH] = desk().bytes;
        std::string right = ask(q);
        fake.files[DESK_PATH] = file;
        std::string got = ask(q);
        const char* damaged = q.kind == 0 ? TEXT_DESCRIPTION_DESK_DAMAGED : TEXT_ERROR_DESK_DAMAGED;
        fuzz_require(got == right || got == damaged, "a damaged desk gives a wrong text",
                     fuzz_show(got) + " for " + fuzz_show(right) + " after " + account);
    }
    fuzz_require(fake.open_files.empty(), "a lookup left the desk open", account);
    return 0;
}
