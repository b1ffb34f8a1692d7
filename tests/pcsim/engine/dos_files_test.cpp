// Files on drive C:: placed and host files opened, sought, read and found, host names matched ignoring case.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "pcsim/dos/dos_layout.h"
#include "run_bytes.h"

namespace {

// 100: mov ax,3D00h / mov dx,014Ah / int 21h / jc 145      open C:\DATA\HELLO.TXT
// 10A: mov bx,ax / mov ax,4202h / xor cx,cx / xor dx,dx / int 21h / mov si,ax     SI = size
// 117: mov ax,4200h / xor cx,cx / mov dx,1 / int 21h                               back to offset 1
// 121: mov ax,3F00h / mov cx,2 / mov dx,0168h / int 21h / mov di,ax                DI = bytes read
// 12E: mov ax,3E00h / int 21h
// 133: mov ax,4E00h / mov cx,0 / mov dx,015Ch / int 21h / jc 145                   find \DATA\*.TXT
// 140: mov ax,4C00h / int 21h
// 145: mov ax,4C01h / int 21h
// 14A: "C:\DATA\HELLO.TXT",0   15C: "\DATA\*.TXT",0   168: two bytes
const std::vector<uint8_t> FILES = {
    0xb8, 0x00, 0x3d, 0xba, 0x4a, 0x01, 0xcd, 0x21, 0x72, 0x3b, 0x89, 0xc3, 0xb8, 0x02, 0x42, 0x31, 0xc9, 0x31,
    0xd2, 0xcd, 0x21, 0x89, 0xc6, 0xb8, 0x00, 0x42, 0x31, 0xc9, 0xba, 0x01, 0x00, 0xcd, 0x21, 0xb8, 0x00, 0x3f,
    0xb9, 0x02, 0x00, 0xba, 0x68, 0x01, 0xcd, 0x21, 0x89, 0xc7, 0xb8, 0x00, 0x3e, 0xcd, 0x21, 0xb8, 0x00, 0x4e,
    0xb9, 0x00, 0x00, 0xba, 0x5c, 0x01, 0xcd, 0x21, 0x72, 0x05, 0xb8, 0x00, 0x4c, 0xcd, 0x21, 0xb8, 0x01, 0x4c,
    0xcd, 0x21, 0x43, 0x3a, 0x5c, 0x44, 0x41, 0x54, 0x41, 0x5c, 0x48, 0x45, 0x4c, 0x4c, 0x4f, 0x2e, 0x54, 0x58,
    0x54, 0x00, 0x5c, 0x44, 0x41, 0x54, 0x41, 0x5c, 0x2a, 0x2e, 0x54, 0x58, 0x54, 0x00, 0x00, 0x00};

void write_host_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(DosFiles, FileOnHostOpensSeeksReadsAndIsFoundIgnoringCase) {
    auto r = engine_test::run_bytes(FILES, "PROBE.COM", [](pcsim::run_config& c, const std::string& dir) {
        std::filesystem::create_directory(dir + "/data");
        write_host_file(dir + "/data/Hello.txt", "hello");
        write_host_file(dir + "/data/b.txt", "xy");
        write_host_file(dir + "/data/long_name.txt", "not 8.3");
    });
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::si), 5);
    EXPECT_EQ(r.pc->reg(pcsim::reg16::di), 2);
    char buf[2];
    r.pc->read_memory(pcsim::linear(r.pc->reg(pcsim::reg16::cs), 0x168), buf, 2);
    EXPECT_EQ(std::string(buf, 2), "el");
    // The first match, in name order, in the default DTA at PSP:80h.
    auto dta = r.pc->read_struct<pcsim::find_dta>(pcsim::linear(r.pc->reg(pcsim::reg16::cs), 0x80));
    EXPECT_STREQ(dta.name, "B.TXT");
    EXPECT_EQ(dta.size, 2u);
    EXPECT_EQ(dta.attribute, 0x20);
}

TEST(DosFiles, FilePlacedByTheMachineFileNeedsNoHostFile) {
    auto r = engine_test::run_bytes(FILES, "PROBE.COM", [](pcsim::run_config& c, const std::string& dir) {
        std::filesystem::create_directory(dir + "/DATA");
        c.dos.files.push_back({"C:\\DATA\\HELLO.TXT", {'h', 'e', 'l', 'l', 'o', '!'}});
    });
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::si), 6);
    auto dta = r.pc->read_struct<pcsim::find_dta>(pcsim::linear(r.pc->reg(pcsim::reg16::cs), 0x80));
    EXPECT_STREQ(dta.name, "HELLO.TXT");
    EXPECT_EQ(dta.size, 6u);
}

TEST(DosFiles, MissingFileCannotBeOpened) {
    auto r = engine_test::run_bytes(FILES);
    EXPECT_EQ(r.status, 1) << r.pc->failure();
}

TEST(DosFiles, HostEntryLinkedToAnEndlessDeviceCannotBeOpened) {
    auto r = engine_test::run_bytes(FILES, "PROBE.COM", [](pcsim::run_config& c, const std::string& dir) {
        c.budget = 100000;
        std::filesystem::create_directory(dir + "/DATA");
        std::filesystem::create_symlink("/dev/zero", dir + "/DATA/HELLO.TXT");
    });
    EXPECT_EQ(r.status, 1) << r.pc->failure();
}

TEST(Keys, PollingOnAndOnWithNoKeyLeftIsAStall) {
    // 100: mov ah,0Bh / int 21h / jmp 100
    auto r = engine_test::run_bytes({0xB4, 0x0B, 0xCD, 0x21, 0xEB, 0xFA});
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.pc->failure(), "PROBE waits for a key and no key is left in the --keys script: give it more keys "
                               "(INT 21h AH=0Bh get input status polled 10000 times in a row, at 0 ms)");
}

}  // namespace

// A program that hooks INT 21h and goes on to DOS through the old vector (as a resident driver
// does with every call it does not serve) gets DOS's answer in the flags: the open of a missing
// file comes back with carry set and AX=2.
// 100: mov ax,3521h / int 21h / mov [140h],bx / mov [142h],es        the old vector
// 10D: mov ax,2521h / mov dx,138h / int 21h                           hook: jmp far [cs:140h]
// 115: mov ax,3D00h / mov dx,144h / clc / int 21h / sbb si,si / mov di,ax / mov ax,4C00h / int 21h
// 138: jmp far [cs:0140h]   140: old vector   144: "NOFILE.TXT",0
TEST(DosFiles, OpenThroughAHookedVectorKeepsTheCarryOfDosAnswer) {
    std::vector<uint8_t> code = {0xB8, 0x21, 0x35, 0xCD, 0x21, 0x89, 0x1E, 0x40, 0x01, 0x8C, 0x06, 0x42, 0x01,
                                 0xB8, 0x21, 0x25, 0xBA, 0x38, 0x01, 0xCD, 0x21, 0xB8, 0x00, 0x3D, 0xBA, 0x44,
                                 0x01, 0xF8, 0xCD, 0x21, 0x19, 0xF6, 0x89, 0xC7, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    code.resize(0x38, 0x90);
    const std::vector<uint8_t> tail = {0x2E, 0xFF, 0x2E, 0x40, 0x01, 0x90, 0x90, 0x90, 0, 0, 0, 0,
                                       'N', 'O', 'F', 'I', 'L', 'E', '.', 'T', 'X', 'T', 0};
    code.insert(code.end(), tail.begin(), tail.end());
    auto r = engine_test::run_bytes(code, "PROBE.COM", [](pcsim::run_config&, const std::string&) {});
    ASSERT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::si), 0xFFFF) << "carry clear after a failed open";
    EXPECT_EQ(r.pc->reg(pcsim::reg16::di), 2);
}
