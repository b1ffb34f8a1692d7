// Host tool: wraps a flat tiny-model image as a DOS MZ executable or a .COM file.
//
// mzwrap --format exe|com --elf PROGRAM.elf --image PROGRAM.bin --output PROGRAM.EXE
//
// The linked ELF file gives the layout symbols (__image_start, __image_end, __stack_top); the
// flat image is what objcopy extracted from it. The MZ header asks DOS for exactly the image,
// the cleared data and the stack (minimum allocation = maximum allocation), so the rest of
// memory stays free for the programs this one runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t PARAGRAPH = 16;
constexpr uint16_t PAGE = 512;
constexpr uint32_t PSP_SIZE = 0x100;
constexpr uint32_t SEGMENT_LIMIT = 0xFFF0;     // highest usable stack top in one segment
constexpr uint32_t COM_LIMIT = 0xFF00;         // DOS refuses larger .COM images
constexpr uint16_t MZ_SIGNATURE = 0x5A4D;      // "MZ"
// CS = SS = FFF0h relative to the load segment, which lies 10h paragraphs above the PSP:
// the program then runs with CS = SS = PSP and IP = 100h, as a .COM does.
constexpr uint16_t MZ_RELATIVE_SEGMENT = 0xFFF0;
constexpr uint16_t MZ_ENTRY_IP = 0x100;

#pragma pack(push, 1)
struct mz_header {
    uint16_t signature;        // 00h "MZ"
    uint16_t last_page_bytes;  // 02h bytes used in the last 512-byte page, 0 = all
    uint16_t pages;            // 04h file size in 512-byte pages, rounded up
    uint16_t relocations;      // 06h relocation entries
    uint16_t header_paragraphs;// 08h header size in paragraphs
    uint16_t min_alloc;        // 0Ah paragraphs needed beyond the load module
    uint16_t max_alloc;        // 0Ch paragraphs wanted beyond the load module
    uint16_t initial_ss;       // 0Eh relative to the load segment
    uint16_t initial_sp;       // 10h
    uint16_t checksum;         // 12h
    uint16_t initial_ip;       // 14h
    uint16_t initial_cs;       // 16h relative to the load segment
    uint16_t relocation_table; // 18h file offset of the relocation table
    uint16_t overlay;          // 1Ah
    uint8_t padding[4];        // 1Ch up to a whole paragraph
};
#pragma pack(pop)
static_assert(sizeof(mz_header) == 32);
static_assert(offsetof(mz_header, min_alloc) == 0x0A);
static_assert(offsetof(mz_header, initial_cs) == 0x16);

#pragma pack(push, 1)
struct elf32_header {
    uint8_t ident[16];
    uint16_t type, machine;
    uint32_t version, entry, phoff, shoff, flags;
    uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};
struct elf32_section {
    uint32_t name, type, flags, addr, offset, size, link, info, addralign, entsize;
};
struct elf32_symbol {
    uint32_t name, value, size;
    uint8_t info, other;
    uint16_t shndx;
};
#pragma pack(pop)
static_assert(sizeof(elf32_header) == 52);
static_assert(sizeof(elf32_section) == 40);
static_assert(sizeof(elf32_symbol) == 16);

constexpr uint32_t SHT_SYMTAB = 2;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "mzwrap: %s\n", what.c_str());
    std::exit(1);
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T>
T read_at(const std::vector<uint8_t>& bytes, uint64_t offset) {
    if (offset + sizeof(T) > bytes.size()) fail("truncated ELF file");
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The global symbols of the ELF file by name.
std::map<std::string, uint32_t> elf_symbols(const std::vector<uint8_t>& elf) {
    auto header = read_at<elf32_header>(elf, 0);
    if (std::memcmp(header.ident, "\x7f" "ELF\x01", 5) != 0) fail("not a 32-bit ELF file");
    std::map<std::string, uint32_t> symbols;
    for (uint32_t i = 0; i < header.shnum; ++i) {
        auto section = read_at<elf32_section>(elf, header.shoff + uint64_t(i) * header.shentsize);
        if (section.type != SHT_SYMTAB) continue;
        auto strings = read_at<elf32_section>(elf, header.shoff + uint64_t(section.link) * header.shentsize);
        for (uint32_t at = 0; at + sizeof(elf32_symbol) <= section.size; at += sizeof(elf32_symbol)) {
            auto symbol = read_at<elf32_symbol>(elf, uint64_t(section.offset) + at);
            uint64_t name_at = uint64_t(strings.offset) + symbol.name;
            std::string name;
            while (name_at < elf.size() && name_at < uint64_t(strings.offset) + strings.size && elf[name_at])
                name.push_back(static_cast<char>(elf[name_at++]));
            if (!name.empty()) symbols[name] = symbol.value;
        }
    }
    return symbols;
}

uint32_t symbol(const std::map<std::string, uint32_t>& symbols, const char* name) {
    auto it = symbols.find(name);
    if (it == symbols.end()) fail(std::string("the linked program lacks ") + name);
    return it->second;
}

uint32_t paragraphs(uint32_t bytes) { return (bytes + PARAGRAPH - 1) / PARAGRAPH; }

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path);
}

std::vector<uint8_t> wrap_exe(const std::vector<uint8_t>& image, uint32_t stack_top) {
    // The block DOS allocates: PSP, load module, then the extra paragraphs of the header.
    uint32_t load_paragraphs = paragraphs(static_cast<uint32_t>(image.size()));
    uint32_t needed = paragraphs(stack_top);
    uint32_t extra = needed > paragraphs(PSP_SIZE) + load_paragraphs
                         ? needed - paragraphs(PSP_SIZE) - load_paragraphs : 0;
    uint32_t file_size = sizeof(mz_header) + static_cast<uint32_t>(image.size());
    mz_header header{};
    header.signature = MZ_SIGNATURE;
    header.last_page_bytes = static_cast<uint16_t>(file_size % PAGE);
    header.pages = static_cast<uint16_t>((file_size + PAGE - 1) / PAGE);
    header.header_paragraphs = sizeof(mz_header) / PARAGRAPH;
    header.min_alloc = static_cast<uint16_t>(extra);
    header.max_alloc = static_cast<uint16_t>(extra);
    header.initial_ss = MZ_RELATIVE_SEGMENT;
    header.initial_sp = static_cast<uint16_t>(stack_top);
    header.initial_ip = MZ_ENTRY_IP;
    header.initial_cs = MZ_RELATIVE_SEGMENT;
    header.relocation_table = sizeof(mz_header) - sizeof(header.padding);
    std::vector<uint8_t> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::optional<std::string> option(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::string(argv[i + 1]);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    auto format = option(argc, argv, "--format");
    auto elf_path = option(argc, argv, "--elf");
    auto image_path = option(argc, argv, "--image");
    auto output = option(argc, argv, "--output");
    if (!format || !elf_path || !image_path || !output || (*format != "exe" && *format != "com"))
        fail("usage: mzwrap --format exe|com --elf FILE --image FILE --output FILE");

    auto symbols = elf_symbols(read_file(*elf_path));
    auto image = read_file(*image_path);
    uint32_t image_start = symbol(symbols, "__image_start");
    uint32_t image_end = symbol(symbols, "__image_end");
    uint32_t stack_top = symbol(symbols, "__stack_top");
    if (image_start != PSP_SIZE) fail("the image must start at offset 100h");
    // objcopy drops trailing empty sections; pad to the linked size.
    if (image.size() > image_end - image_start) fail("the image is larger than the linked program");
    image.resize(image_end - image_start, 0);
    if (stack_top > SEGMENT_LIMIT) fail("the stack top lies beyond FFF0h");

    if (*format == "com") {
        if (image_end > COM_LIMIT) fail("too large for a .COM program");
        write_file(*output, image);
    } else {
        write_file(*output, wrap_exe(image, stack_top));
    }
    return 0;
}
