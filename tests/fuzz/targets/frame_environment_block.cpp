// The DOS services that read the environment block (frame/platform/dos.cpp itself, on a fake memory):
// variables and the program path behind strings of any size, also past 32 KiB.
//
// Input: a byte (bits 0-1 which name is asked for, bits 2-3 spare paragraphs behind the block's
// contents, bit 4 a count word of 0, that is no program path), the program path (no zero bytes),
// then the strings of the environment, split at their zero bytes (empty ones are left out).
//
// The block is built from those parts, so what the services must give is known without walking
// it: the value of the first string that begins with "NAME=", and the path's first 70 bytes (zeros
// behind its end). Every read outside the block that its memory control block sizes, the own PSP
// and that memory control block is a fault.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/dos.h"
#include "frame/platform/dos_layout.h"
#include "frame/far_text.h"
#include "frame/platform/machine.h"
#include "tests/fuzz/fuzz_input.h"

namespace {
constexpr uint16_t OWN_SEGMENT = 0x2000;
constexpr uint16_t ENVIRONMENT_SEGMENT = 0x0800;
constexpr uint32_t MEMORY_BYTES = 0x100000;
constexpr size_t PATH_LIMIT = 100;
constexpr size_t STRINGS_LIMIT = 0x8000;  // what DOS lets the strings take
constexpr uint16_t PATH_BYTES = 70;       // what PLUGLIST's own directory buffer takes
constexpr uint16_t VALUE_COPY = 256;
const char* const NAMES[] = {"PLUGLIST", "DYEMETER", "PATH", "P"};

std::vector<uint8_t> memory(MEMORY_BYTES);

// This target links frame/platform/dos.cpp in place of the platform fakes, so it has its own checks.
[[noreturn]] void fuzz_fail(const char* what, const std::string& detail) {
    fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n%s\n", what, detail.c_str());
    abort();
}
void fuzz_require(bool holds, const char* what, const std::string& detail) {
    if (!holds) fuzz_fail(what, detail);
}
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", c);
        out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
}
uint32_t readable_begin, readable_end;  // the environment block as its MCB sizes it

uint32_t linear(seg_off at) { return (static_cast<uint32_t>(at.seg) << 4) + at.off; }

uint8_t read_byte(uint32_t address) {
    bool psp = address >= linear({0, OWN_SEGMENT}) && address < linear({0x100, OWN_SEGMENT});
    bool mcb = address >= linear({0, ENVIRONMENT_SEGMENT - 1}) && address < linear({0, ENVIRONMENT_SEGMENT});
    bool block = address >= readable_begin && address < readable_end;
    if (!psp && !mcb && !block) {
        char where[64];
        snprintf(where, sizeof where, "%05X, block %05X-%05X", address, readable_begin, readable_end);
        fuzz_fail("a read outside the environment block, the PSP and the block's MCB", where);
    }
    return memory[address];
}

std::string show(const std::string& s) { return printable(s.substr(0, 200)) + " (" + std::to_string(s.size()) + " bytes)"; }
}  // namespace

// The machine seam, over the fake memory. Only the environment services run here.
void machine_int_stub(uint16_t, cpu_regs& r) { r.flags = FLAG_CARRY; }
uint16_t machine_own_segment() { return OWN_SEGMENT; }
uint8_t far_peek8(seg_off at) { return read_byte(linear(at)); }
uint16_t far_peek16(seg_off at) {
    return static_cast<uint16_t>(read_byte(linear(at)) | read_byte(linear(at) + 1) << 8);
}
void far_poke8(seg_off at, uint8_t value) { memory[linear(at)] = value; }
void far_copy_in(void* dest, seg_off from, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) static_cast<uint8_t*>(dest)[i] = read_byte(linear(from) + i);
}
void far_copy_out(seg_off to, const void* src, uint16_t length) {
    memcpy(&memory[linear(to)], src, length);
}
seg_off data_far_pointer(const void* p) {
    return {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)), OWN_SEGMENT};
}
uint8_t far_text_byte(seg_off at) { return far_peek8(at); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    uint8_t mode = in.byte();
    std::string name = NAMES[mode & 3];
    std::string path = in.piece(PATH_LIMIT);
    path = path.substr(0, path.find('\0'));
    std::vector<std::string> strings;
    size_t strings_bytes = 0;
    for (std::string rest = in.rest(); !rest.empty();) {
        size_t end = rest.find('\0');
        std::string s = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        if (s.empty()) continue;
        // The strings and the empty string that ends them take at most 32 KiB.
        if (strings_bytes + s.size() + 2 > STRINGS_LIMIT) break;
        strings.push_back(s);
        strings_bytes += s.size() + 1;
    }

    std::string block;
    for (const std::string& s : strings) block += s + '\0';
    block += '\0';
    // DOS's EXEC copies a block through its first two zero bytes in a row: with no strings, those two
    // are all of it.
    if (strings.empty()) block += '\0';
    uint16_t count = mode & 0x10 ? 0 : 1;
    block += static_cast<char>(count);
    block += '\0';
    block += path + '\0';
    uint16_t paragraphs = static_cast<uint16_t>((block.size() + 15) / 16 + (mode >> 2 & 3));

    // Only the three readable places need contents: any other read is a fault before it is used.
    uint32_t env_at = linear({0, ENVIRONMENT_SEGMENT});
    std::fill(memory.begin() + env_at, memory.begin() + env_at + paragraphs * 16, 0);
    memcpy(&memory[env_at], block.data(), block.size());
    mcb_layout mcb{};
    mcb.type = MCB_TYPE_MEMBER;
    mcb.owner = OWN_SEGMENT;
    mcb.size = paragraphs;
    memcpy(&memory[linear({0, ENVIRONMENT_SEGMENT - 1})], &mcb, sizeof mcb);
    psp_layout psp{};
    psp.environment_segment = ENVIRONMENT_SEGMENT;
    memcpy(&memory[linear({0, OWN_SEGMENT})], &psp, sizeof psp);
    readable_begin = env_at;
    readable_end = env_at + paragraphs * 16u;

    const std::string* expected = nullptr;
    for (const std::string& s : strings)
        if (s.compare(0, name.size() + 1, name + "=") == 0) {
            expected = &s;
            break;
        }

    far_text value;
    int found = dos_env_text(name.c_str(), &value);
    fuzz_require(found == (expected != nullptr), "dos_env_text found a variable that is not set, or missed one",
                 name + " in " + std::to_string(strings.size()) + " strings");
    if (found) {
        std::string want = expected->substr(name.size() + 1);
        std::string got;
        for (far_text at = value; *at != '\0'; ++at) got += *at;
        fuzz_require(got == want, "dos_env_text gave another value", show(got) + "\n  expected " + show(want));
        char copy[VALUE_COPY];
        memset(copy, 'Z', sizeof copy);
        fuzz_require(dos_get_env(name.c_str(), copy, sizeof copy) == 1, "dos_get_env missed a set variable", name);
        fuzz_require(copy == want.substr(0, VALUE_COPY - 1), "dos_get_env gave another (cut) value", show(copy));
    }

    char program_path[PATH_BYTES];
    int has_path = dos_program_path_bytes(program_path, PATH_BYTES);
    fuzz_require(has_path == (count != 0), "the program path was not found behind the strings, or found with count 0",
                 std::to_string(strings_bytes) + " bytes of strings");
    if (has_path) {
        std::string want = (path + std::string(PATH_BYTES, '\0')).substr(0, PATH_BYTES);
        fuzz_require(std::string(program_path, PATH_BYTES) == want, "the program path read is not the one behind the strings",
                     show(std::string(program_path, PATH_BYTES)) + "\n  expected " + show(want) + " behind " +
                         std::to_string(strings_bytes) + " bytes of strings");
    }
    return 0;
}
