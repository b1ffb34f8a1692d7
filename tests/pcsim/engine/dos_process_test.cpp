// Processes as DOS builds them: block names, PSP fields, environment and path, EXE allocation, EXEC.
#include <cstring>

#include <gtest/gtest.h>

#include "pcsim/dos/dos_layout.h"
#include "run_bytes.h"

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

TEST(psp, com_block_carries_file_name_and_owns_itself) {
    auto r = run_staying("PROBE.COM", " a b");
    uint16_t seg = r.pc->current_psp;
    mcb h = r.pc->read_struct<mcb>(linear(seg - 1, 0));
    EXPECT_EQ(h.owner, seg);
    EXPECT_EQ(name_of(h), std::string("PROBE\0\0\0", 8));
}

TEST(psp, fields_are_as_dos_builds_them) {
    auto r = run_staying("PROBE.COM", " a b");
    psp p = r.pc->read_struct<psp>(linear(r.pc->current_psp, 0));
    EXPECT_EQ(p.int20[0], 0xCD);
    EXPECT_EQ(p.int20[1], 0x20);
    EXPECT_EQ(p.parent, r.pc->shell_psp);
    EXPECT_EQ(p.tail_length, 4);
    EXPECT_EQ(std::string(p.tail, 5), " a b\r");
    EXPECT_EQ(p.fcb1[1], 'A');
    EXPECT_EQ(p.fcb2[1], 'B');
    EXPECT_EQ(r.pc->dta.seg, r.pc->current_psp);
    EXPECT_EQ(r.pc->dta.off, 0x80);
    // A .COM starts with SP at the top of its 64K and a zero word there (RET reaches INT 20h).
    EXPECT_EQ(r.pc->reg(pcsim::reg16::ss), r.pc->current_psp);
}

TEST(psp, environment_has_strings_then_count_then_full_path) {
    auto r = run_staying("PROBE.COM", "");
    psp p = r.pc->read_struct<psp>(linear(r.pc->current_psp, 0));
    char env[32];
    r.pc->read_memory(linear(p.environment, 0), env, sizeof env);
    EXPECT_EQ(std::string(env, 24), std::string("FOO=BAR\0\0\x01\0C:\\PROBE.COM\0", 24));
    mcb h = r.pc->read_struct<mcb>(linear(p.environment - 1, 0));
    EXPECT_EQ(h.owner, r.pc->current_psp);
}

TEST(psp, root_shell_block_is_command_unless_named) {
    auto plain = run_staying("PROBE.COM", "");
    EXPECT_EQ(name_of(plain.pc->read_struct<mcb>(linear(plain.pc->shell_psp - 1, 0))), std::string("COMMAND\0", 8));
    auto empty = run_staying("PROBE.COM", "", "");
    EXPECT_EQ(name_of(empty.pc->read_struct<mcb>(linear(empty.pc->shell_psp - 1, 0))), std::string(8, '\0'));
    auto full = run_staying("PROBE.COM", "", "ABCDEFGH");
    EXPECT_EQ(name_of(full.pc->read_struct<mcb>(linear(full.pc->shell_psp - 1, 0))), "ABCDEFGH");
}

TEST(exe_loader, honours_max_alloc_and_leaves_the_rest_free) {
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
    uint16_t seg = r.pc->current_psp;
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

TEST(exec, parent_gets_its_registers_back_with_stale_upper_halves_and_the_child_code) {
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
    EXPECT_EQ(r.pc->reg32(UC_X86_REG_ECX) >> 16, 0xDEADu);
    EXPECT_EQ(r.trace.substr(0, r.trace.find("\nexit C:\\CHILD.COM")),
              "exec C:\\PARENT.COM \"\"\nexec C:\\CHILD.COM \" hi\"");
    EXPECT_NE(r.trace.find("exit C:\\CHILD.COM code 7\n"), std::string::npos);
}

TEST(exec, child_linked_to_an_endless_device_is_not_found) {
    auto r = engine_test::run_bytes(EXEC_PARENT, "PARENT.COM", [](pcsim::run_config& c, const std::string& dir) {
        c.budget = 5000;
        std::filesystem::create_symlink("/dev/zero", dir + "/CHILD.COM");
    });
    EXPECT_EQ(r.status, 1) << r.pc->failure();
    EXPECT_EQ(r.trace.find("exec C:\\CHILD.COM"), std::string::npos) << r.trace;
}

}  // namespace
