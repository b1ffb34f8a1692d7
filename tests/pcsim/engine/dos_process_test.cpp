// Processes as DOS builds them: block names, PSP fields, environment and path, EXE allocation, EXEC.
#include <cstring>
#include <ostream>

#include <gtest/gtest.h>

#include "pcsim/dos/dos_layout.h"
#include "run_bytes.h"
#include "tests/unit/row_name.h"

namespace {

using pcsim::linear;
using pcsim::mcb;
using pcsim::psp;

// jmp $: the program stays alive until the budget stops it, so its blocks can be looked at.
const std::vector<uint8_t> STAY = {0xEB, 0xFE};

engine_test::finished_run run_staying(const std::string& name, const std::string& tail,
                                      std::optional<std::string> shell_name = std::nullopt) {
    return engine_test::run_bytes(STAY, name, [&](pcsim::run_config& c, const std::string&) {
        c.budget = 1000;
        c.tail = tail;
        c.dos.environment = {{"FOO", "BAR"}};
        c.dos.shell_name = shell_name;
    });
}

std::string name_of(const mcb& h) { return std::string(h.name, sizeof h.name); }

TEST(Psp, ComBlockCarriesFileNameAndOwnsItself) {
    auto r = run_staying("PROBE.COM", " a b");
    uint16_t seg = r.pc->dos.current_psp;
    mcb h = r.pc->read_struct<mcb>(linear(seg - 1, 0));
    EXPECT_EQ(h.owner, seg);
    EXPECT_EQ(name_of(h), std::string("PROBE\0\0\0", 8));
}

TEST(Psp, FieldsAreAsDosBuildsThem) {
    auto r = run_staying("PROBE.COM", " a b");
    psp p = r.pc->read_struct<psp>(linear(r.pc->dos.current_psp, 0));
    EXPECT_EQ(p.int20[0], 0xCD);
    EXPECT_EQ(p.int20[1], 0x20);
    EXPECT_EQ(p.parent, r.pc->dos.shell_psp);
    EXPECT_EQ(p.tail_length, 4);
    EXPECT_EQ(std::string(p.tail, 5), " a b\r");
    EXPECT_EQ(p.fcb1[1], 'A');
    EXPECT_EQ(p.fcb2[1], 'B');
    EXPECT_EQ(r.pc->dos.dta.seg, r.pc->dos.current_psp);
    EXPECT_EQ(r.pc->dos.dta.off, 0x80);
    // A .COM starts with SP at the top of its 64K and a zero word there (RET reaches INT 20h).
    EXPECT_EQ(r.pc->reg(pcsim::reg16::ss), r.pc->dos.current_psp);
}

TEST(Psp, EnvironmentHasStringsThenCountThenFullPath) {
    auto r = run_staying("PROBE.COM", "");
    psp p = r.pc->read_struct<psp>(linear(r.pc->dos.current_psp, 0));
    char env[32];
    r.pc->read_memory(linear(p.environment, 0), env, sizeof env);
    EXPECT_EQ(std::string(env, 24), std::string("FOO=BAR\0\0\x01\0C:\\PROBE.COM\0", 24));
    mcb h = r.pc->read_struct<mcb>(linear(p.environment - 1, 0));
    EXPECT_EQ(h.owner, r.pc->dos.current_psp);
}

// DOS's EXEC copies an environment through its first two zero bytes in a row, so a block without
// variables is those two bytes, and the count word and the path come behind them.
TEST(Psp, EmptyEnvironmentIsTwoZeroBytesThenCountThenFullPath) {
    auto r = engine_test::run_bytes(STAY, "PROBE.COM", [](pcsim::run_config& c, const std::string&) {
        c.budget = 1000;
    });
    psp p = r.pc->read_struct<psp>(linear(r.pc->dos.current_psp, 0));
    char env[18];
    r.pc->read_memory(linear(p.environment, 0), env, sizeof env);
    EXPECT_EQ(std::string(env, sizeof env), std::string("\0\0\x01\0C:\\PROBE.COM\0", 18));
}

// DOS reads a header's worth of bytes first: a file shorter than that is a .COM image even when it
// starts with "MZ" (4Dh 5Ah: dec bp, pop dx), never a bad format.
TEST(ExeLoader, FileShorterThanAHeaderRunsAsComEvenAfterMz) {
    const std::vector<uint8_t> code = {'M', 'Z', 0xEB, 0xFE};
    auto r = engine_test::run_bytes(code, "PROBE.EXE", [](pcsim::run_config& c, const std::string&) {
        c.budget = 1000;
    });
    ASSERT_NE(r.pc->dos.current_psp, r.pc->dos.shell_psp);
    char image[4];
    r.pc->read_memory(linear(r.pc->dos.current_psp, 0x100), image, sizeof image);
    EXPECT_EQ(std::string(image, 4), std::string("MZ\xEB\xFE", 4));
}

TEST(Psp, RootShellBlockIsCommandUnlessNamed) {
    auto plain = run_staying("PROBE.COM", "");
    EXPECT_EQ(name_of(plain.pc->read_struct<mcb>(linear(plain.pc->dos.shell_psp - 1, 0))), std::string("COMMAND\0", 8));
    auto empty = run_staying("PROBE.COM", "", "");
    EXPECT_EQ(name_of(empty.pc->read_struct<mcb>(linear(empty.pc->dos.shell_psp - 1, 0))), std::string(8, '\0'));
    auto full = run_staying("PROBE.COM", "", "ABCDEFGH");
    EXPECT_EQ(name_of(full.pc->read_struct<mcb>(linear(full.pc->dos.shell_psp - 1, 0))), "ABCDEFGH");
}

TEST(ExeLoader, HonoursMaxAllocAndLeavesTheRestFree) {
    // A 32-byte header (2 paragraphs), then the image: jmp $. min = max = 10h paragraphs.
    pcsim::mz_header h{};
    h.signature = pcsim::MZ_SIGNATURE;
    h.last_page_bytes = 34;
    h.pages = 1;
    h.header_paragraphs = 2;
    h.min_alloc = 0x10;
    h.max_alloc = 0x10;
    h.sp = 0x100;
    std::vector<uint8_t> file(32, 0);
    std::memcpy(file.data(), &h, sizeof h);
    file.push_back(0xEB);
    file.push_back(0xFE);
    auto r = engine_test::run_bytes(file, "SMALL.EXE", [](pcsim::run_config& c, const std::string&) { c.budget = 1000; });
    uint16_t seg = r.pc->dos.current_psp;
    mcb own = r.pc->read_struct<mcb>(linear(seg - 1, 0));
    EXPECT_EQ(own.size, 0x10 + 1 + 0x10);   // PSP, one image paragraph, max_alloc
    EXPECT_EQ(name_of(own), std::string("SMALL\0\0\0", 8));
    mcb next = r.pc->read_struct<mcb>(linear(seg + own.size, 0));
    EXPECT_EQ(next.owner, pcsim::MCB_OWNER_FREE);
    EXPECT_GT(next.size, 0x8000);
    EXPECT_EQ(r.pc->reg(pcsim::reg16::cs), seg + 0x10);
    EXPECT_EQ(r.pc->reg(pcsim::reg16::ds), seg);
}

// 100: mov ax,4A00h / mov bx,0040h / int 21h       shrink to 1K so the child finds memory
// 108: mov bp,1234h / mov si,5678h
// 10E: mov ax,cs / mov [0144h],ax / mov [0148h],ax / mov [014Ch],ax    segments of the EXEC block
// 119: mov bx,0140h / mov dx,0136h / mov ax,4B00h / int 21h          EXEC "CHILD.COM"
// 124: jc 0131h
// 126: mov di,bp / mov ax,4D00h / int 21h / mov cx,ax
// 12F: jmp $
// 131: mov ax,4C01h / int 21h
// 136: "CHILD.COM",0   140: EXEC block (env 0, tail 014E, FCBs 0153)   14E: 03," hi",0Dh   153: FCB
const std::vector<uint8_t> EXEC_PARENT = {
    0xb8, 0x00, 0x4a, 0xbb, 0x40, 0x00, 0xcd, 0x21, 0xbd, 0x34, 0x12, 0xbe, 0x78, 0x56, 0x8c, 0xc8, 0xa3, 0x44,
    0x01, 0xa3, 0x48, 0x01, 0xa3, 0x4c, 0x01, 0xbb, 0x40, 0x01, 0xba, 0x36, 0x01, 0xb8, 0x00, 0x4b, 0xcd, 0x21,
    0x72, 0x0b, 0x89, 0xef, 0xb8, 0x00, 0x4d, 0xcd, 0x21, 0x89, 0xc1, 0xeb, 0xfe, 0xb8, 0x01, 0x4c, 0xcd, 0x21,
    0x43, 0x48, 0x49, 0x4c, 0x44, 0x2e, 0x43, 0x4f, 0x4d, 0x00, 0x00, 0x00, 0x4e, 0x01, 0x00, 0x00, 0x53, 0x01,
    0x00, 0x00, 0x53, 0x01, 0x00, 0x00, 0x03, 0x20, 0x68, 0x69, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(Exec, ParentGetsItsRegistersBackWithStaleUpperHalvesAndTheChildCode) {
    auto r = engine_test::run_bytes(EXEC_PARENT, "PARENT.COM", [](pcsim::run_config& c, const std::string& dir) {
        c.budget = 5000;
        // xor bp,bp / mov ax,4C07h / int 21h
        const uint8_t child[] = {0x31, 0xED, 0xB8, 0x07, 0x4C, 0xCD, 0x21};
        FILE* f = std::fopen((dir + "/CHILD.COM").c_str(), "wb");
        std::fwrite(child, 1, sizeof child, f);
        std::fclose(f);
    });
    EXPECT_NE(r.pc->failure().find("budget"), std::string::npos) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::di), 0x1234);
    EXPECT_EQ(r.pc->reg(pcsim::reg16::si), 0x5678);
    EXPECT_EQ(r.pc->reg(pcsim::reg16::cx), 0x0007);
    EXPECT_EQ(r.pc->reg(pcsim::reg32::ecx) >> 16, 0xDEADu);
    EXPECT_EQ(r.trace.substr(0, r.trace.find("\nexit C:\\CHILD.COM")),
              "exec C:\\PARENT.COM \"\"\nexec C:\\CHILD.COM \" hi\"");
    EXPECT_NE(r.trace.find("exit C:\\CHILD.COM code 7\n"), std::string::npos);
}

TEST(Exec, ChildLinkedToAnEndlessDeviceIsNotFound) {
    auto r = engine_test::run_bytes(EXEC_PARENT, "PARENT.COM", [](pcsim::run_config& c, const std::string& dir) {
        c.budget = 5000;
        std::filesystem::create_symlink("/dev/zero", dir + "/CHILD.COM");
    });
    EXPECT_EQ(r.status, 1) << r.pc->failure();
    EXPECT_EQ(r.trace.find("exec C:\\CHILD.COM"), std::string::npos) << r.trace;
}

}  // namespace

namespace {

struct resident_case {
    const char* name;
    uint8_t dos_major;
    uint16_t dx;
    uint16_t kept;   // 0: the block stays as large as it was (it cannot grow)
};

const resident_case RESIDENT_CASES[] = {
    {"the_size_asked", 5, 0x0020, 0x0020},
    {"at_least_6_paragraphs_in_dos_5", 5, 0x0001, 0x0006},
    {"at_least_11h_paragraphs_in_dos_2", 2, 0x0001, 0x0011},
    {"a_block_that_cannot_grow_as_it_is", 5, 0xFFFF, 0},
};

// A failing case names itself, not the bytes of its record.
void PrintTo(const resident_case& c, std::ostream* os) { *os << c.name; }

class KeepResident : public testing::TestWithParam<resident_case> {};

TEST_P(KeepResident, EndsWithAlAndKeepsItsBlock) {
    const resident_case& c = GetParam();
    // mov dx,NNNN / mov ax,3107h / int 21h
    auto r = engine_test::run_bytes({0xBA, static_cast<uint8_t>(c.dx), static_cast<uint8_t>(c.dx >> 8), 0xB8, 0x07,
                                     0x31, 0xCD, 0x21},
                                    "PROBE.COM", [&](pcsim::run_config& cfg, const std::string&) {
                                        cfg.budget = 1000;
                                        cfg.dos.version_major = c.dos_major;
                                    });
    EXPECT_EQ(r.status, 7) << r.pc->failure();
    const uint16_t seg = r.pc->dos.current_psp;
    const mcb h = r.pc->read_struct<mcb>(linear(seg - 1, 0));
    const uint16_t kept = c.kept ? c.kept : static_cast<uint16_t>(0xA000 - seg);
    EXPECT_EQ(h.owner, seg);
    EXPECT_EQ(h.size, kept);
    EXPECT_NE(r.trace.find("exit C:\\PROBE.COM code 7 resident " + std::to_string(kept) + " paragraphs\n"),
              std::string::npos) << r.trace;
}

INSTANTIATE_TEST_SUITE_P(Table, KeepResident, testing::ValuesIn(RESIDENT_CASES),
                         row_name());

}  // namespace

namespace {

// 100: mov ax,3D00h / mov dx,0114h / int 21h      open PROBE.COM for reading
// 108: mov dx,0020h / mov ax,<end> / int 21h        end with code 7
// 110: jmp $ / nop / nop
// 114: "PROBE.COM", 0
std::vector<uint8_t> open_then_end(uint8_t end_function) {
    std::vector<uint8_t> code = {0xB8, 0x00, 0x3D, 0xBA, 0x14, 0x01, 0xCD, 0x21, 0xBA, 0x20, 0x00, 0xB8,
                                 0x07, end_function, 0xCD, 0x21, 0xEB, 0xFE, 0x90, 0x90};
    for (const char c : std::string("PROBE.COM")) code.push_back(static_cast<uint8_t>(c));
    code.push_back(0);
    return code;
}

bool probe_file_open(const pcsim::machine& m) {
    for (const auto& f : m.dos.files)
        if (f && f->host_path.size() >= 9 && f->host_path.compare(f->host_path.size() - 9, 9, "PROBE.COM") == 0) return true;
    return false;
}

TEST(ResidentProgram, KeepsItsOpenFilesWhileANormalExitClosesThem) {
    auto resident = engine_test::run_bytes(open_then_end(0x31));
    EXPECT_EQ(resident.status, 7) << resident.pc->failure();
    EXPECT_TRUE(probe_file_open(*resident.pc));
    auto ended = engine_test::run_bytes(open_then_end(0x4C));
    EXPECT_EQ(ended.status, 7) << ended.pc->failure();
    EXPECT_FALSE(probe_file_open(*ended.pc));
}

}  // namespace
