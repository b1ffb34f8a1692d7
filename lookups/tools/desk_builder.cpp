// Lays LEXIDESK's tables out as LEXIDESK.DAT: header, directory, one section per class and per error family.
#include "lookups/tools/desk_builder.h"

#include <cstring>
#include <map>
#include <string>

#include "lookups/book_layout.h"
#include "lookups/part_check.h"

namespace desk_builder {
namespace {

// Stores the low byte first, over bytes that must already exist, since the vector does not grow
// here: 0x1234 at 4 puts 34h at 4 and 12h at 5.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, static_cast<uint16_t>(v));
    put16(out, at + 2, static_cast<uint16_t>(v >> 16));
}

// The text padded with blanks to `width` bytes, as LEXIDESK writes it.
void append_text(std::vector<uint8_t>& section, const char* text, size_t width) {
    size_t length = std::strlen(text);
    // The length test also keeps `width - length` below from wrapping round; a text of 5 letters
    // in a width of 14 gets 9 blanks.
    if (length == 0 || length > width) throw std::runtime_error(std::string("no text for its width: ") + text);
    for (size_t i = 0; i < length; ++i)
        if (static_cast<uint8_t>(text[i]) < 0x20) throw std::runtime_error(std::string("a control character in ") + text);
    section.insert(section.end(), text, text + length);
    section.insert(section.end(), width - length, ' ');
}

// The bytes must match code_record: the code, low byte first, then 20 bytes of text, 22 in all.
// Records keep the order of the table, which decides the text of a status with several bits set.
std::vector<uint8_t> code_section(std::span<const desk_tables::code_text> codes) {
    std::vector<uint8_t> section;
    for (const auto& c : codes) {
        section.push_back(static_cast<uint8_t>(c.code));
        section.push_back(static_cast<uint8_t>(c.code >> 8));
        append_text(section, c.text, DESK_ERROR_TEXT_WIDTH);
    }
    return section;
}

}  // namespace

std::vector<uint8_t> build_desk(std::span<const desk_tables::class_entry> classes,
                                std::span<const desk_tables::code_text> driver_errors,
                                std::span<const desk_tables::code_text> td_status_bits) {
    std::map<uint16_t, std::vector<uint8_t>> sections;
    std::map<uint16_t, bool> has_class_entry;
    for (const auto& e : classes) {
        std::vector<uint8_t>& section = sections[e.cls];
        section.push_back(e.match);
        section.push_back(e.subclass);
        section.push_back(e.protocol);
        append_text(section, e.text, DESK_DESCRIPTION_WIDTH);
        if (e.match == match_class) has_class_entry[e.cls] = true;
    }
    for (const auto& [cls, section] : sections)
        if (!has_class_entry[cls]) throw std::runtime_error("class " + std::to_string(cls) + " lacks its class entry");
    sections[DESK_KEY_DRIVER_ERRORS] = code_section(driver_errors);
    sections[DESK_KEY_TD_STATUS] = code_section(td_status_bits);
    if (sections.size() > DESK_MAX_SECTIONS) throw std::runtime_error("too many sections");

    const uint16_t count = static_cast<uint16_t>(sections.size());
    std::vector<uint8_t> out(sizeof(desk_header) + count * sizeof(desk_entry), 0);
    size_t entry_at = sizeof(desk_header);
    for (const auto& [key, section] : sections) {
        if (section.size() > DESK_SECTION_LIMIT)
            throw std::runtime_error("section " + std::to_string(key) + " is longer than a reader takes");
        const size_t head = out.size();
        out.resize(head + sizeof(desk_section_head));
        put32(out, head + offsetof(desk_section_head, check),
              part_check(part_check_start(key), section.data(), static_cast<uint16_t>(section.size())));
        out.insert(out.end(), section.begin(), section.end());
        if (out.size() > 0xFFFF) throw std::runtime_error("the file outgrows 64 KiB");
        put16(out, entry_at + offsetof(desk_entry, key), key);
        put16(out, entry_at + offsetof(desk_entry, end), static_cast<uint16_t>(out.size()));
        entry_at += sizeof(desk_entry);
    }
    std::memcpy(&out[offsetof(desk_header, magic)], DESK_MAGIC, sizeof(DESK_MAGIC));
    out[offsetof(desk_header, format)] = DESK_FORMAT;
    put16(out, offsetof(desk_header, section_count), count);
    put32(out, offsetof(desk_header, directory_check),
          part_check(part_check_start(count), &out[sizeof(desk_header)], static_cast<uint16_t>(count * sizeof(desk_entry))));
    return out;
}

std::vector<uint8_t> build_shipped_desk() {
    return build_desk(desk_tables::classes(), desk_tables::driver_errors(), desk_tables::td_status_bits());
}

}  // namespace desk_builder
