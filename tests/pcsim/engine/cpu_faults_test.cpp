// Each fault a program can commit ends the run with 125 and a message that names it.
#include <gtest/gtest.h>

#include "run_bytes.h"
#include "tests/unit/row_name.h"

namespace {

struct fault_case {
    const char* name;
    std::vector<uint8_t> code;
    const char* message;    // part of the failure text
};
void PrintTo(const fault_case& c, std::ostream* os) {
    *os << c.name << ", code";
    for (uint8_t byte : c.code) *os << ' ' << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 15];
}

const fault_case FAULTS[] = {
    // mov ax,5A00h / int 21h
    {"unserved_dos_call_is_named", {0xB8, 0x00, 0x5A, 0xCD, 0x21}, "INT 21h AH=5Ah is not served (at "},
    // xor ax,ax / div al
    {"divide_error_is_a_cpu_fault", {0x31, 0xC0, 0xF6, 0xF0}, "PROBE crashed: CPU fault: divide error (vector 00h) at "},
    // ud2
    {"invalid_opcode_stops", {0x0F, 0x0B}, "PROBE crashed: invalid opcode at "},
    // jmp $
    {"endless_loop_passes_the_budget", {0xEB, 0xFE}, "instruction budget of 10000 passed"},
    // in al,60h
    {"unknown_port_is_named", {0xE4, 0x60}, "IN from unknown port 0060h"},
    // mov ax,4A00h / mov bx,0020h / int 21h      shrink to 20h paragraphs
    // mov ax,cs / add ax,0030h / mov es,ax       a segment past the block (and its free successor's header)
    // mov byte es:[0],1 / mov ax,4C00h / int 21h
    {"write_past_own_block_is_caught",
     {0xB8, 0x00, 0x4A, 0xBB, 0x20, 0x00, 0xCD, 0x21, 0x8C, 0xC8, 0x83, 0xC0, 0x30, 0x8E, 0xC0, 0x26, 0xC6, 0x06,
      0x00, 0x00, 0x01, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     "guard: write of 1 byte(s) at "},
    // xor ax,ax / mov es,ax / mov byte es:[0084h],0     the INT 21h vector
    // mov ax,4C00h / int 21h
    {"write_into_interrupt_table_is_caught",
     {0x31, 0xC0, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x84, 0x00, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     "guard: write of 1 byte(s) at 00084"},
    // 100: mov ax,2560h / mov dx,0114h / int 21h       INT 60h -> CS:0114 (iret)
    // 108: xor ax,ax / mov ss,ax / mov sp,0600h         a stack below the first memory block
    // 10F: int 60h / jmp $ / nop / iret
    {"interrupt_frame_outside_is_caught",
     {0xB8, 0x60, 0x25, 0xBA, 0x14, 0x01, 0xCD, 0x21, 0x31, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x06, 0xCD, 0x60, 0xEB,
      0xFE, 0x90, 0xCF},
     "guard: write of 6 byte(s) at 005FA (0000:05FA) outside the program's memory by the instruction at "},
    // jmp far FFFF:0020                                 linear 100010h, above 1 MiB
    {"fetch_above_one_mebibyte_is_unmapped", {0xEA, 0x20, 0x00, 0xFF, 0xFF}, "PROBE crashed: unmapped fetch"},
};

class CpuFaults : public testing::TestWithParam<fault_case> {};

TEST_P(CpuFaults, EndWith125NamingTheFault) {
    const fault_case& c = GetParam();
    auto r = engine_test::run_bytes(c.code, "PROBE.COM", [](pcsim::run_config& cfg, const std::string&) {
        cfg.budget = 10000;
    });
    EXPECT_EQ(r.status, 125);
    EXPECT_NE(r.pc->failure().find(c.message), std::string::npos) << r.pc->failure();
    EXPECT_EQ(r.errors.rfind("pcsim: ", 0), 0u) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, CpuFaults, testing::ValuesIn(FAULTS),
                         row_name());

TEST(CpuFaultsTold, AsTheProgramsFaultNotTheVirtualPcs) {
    // xor ax,ax / div al
    auto r = engine_test::run_bytes({0x31, 0xC0, 0xF6, 0xF0}, "RANDOM.COM");
    char expected[160];
    std::snprintf(expected, sizeof expected, "RANDOM crashed: CPU fault: divide error (vector 00h) at %04X:0102, AX=0000 "
                  "(the DOS program faulted, not pcsim)", r.pc->dos.current_psp);
    EXPECT_EQ(r.pc->failure(), expected);
}

TEST(Guard, FailureNamesTheWritingInstructionByItsSegmentAndOffset) {
    // 100: xor ax,ax / mov es,ax
    // 104: mov byte es:[0084h],0                       the INT 21h vector
    auto r = engine_test::run_bytes({0x31, 0xC0, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x84, 0x00, 0x00});
    char at[32];
    std::snprintf(at, sizeof at, "instruction at %04X:0104, AX=0000", r.pc->dos.current_psp);
    EXPECT_NE(r.pc->failure().find(at), std::string::npos) << r.pc->failure();
}

TEST(Guard, AllowsWritesIntoABlockTheProgramAllocated) {
    // mov ax,4A00h / mov bx,0020h / int 21h     shrink, so 48h finds memory
    // mov ax,4800h / mov bx,0010h / int 21h     allocate 10h paragraphs
    // mov es,ax / mov byte es:[0],55h
    // mov ax,4C00h / int 21h
    auto r = engine_test::run_bytes({0xB8, 0x00, 0x4A, 0xBB, 0x20, 0x00, 0xCD, 0x21, 0xB8, 0x00, 0x48, 0xBB, 0x10,
                                     0x00, 0xCD, 0x21, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x00, 0x00, 0x55, 0xB8, 0x00,
                                     0x4C, 0xCD, 0x21});
    EXPECT_EQ(r.status, 0) << r.pc->failure();
}

TEST(Interrupts, AVectorTheProgramSetReachesItsHandler) {
    // 100: mov ax,2560h / mov dx,010Fh / int 21h   INT 60h -> CS:010F
    // 108: int 60h
    // 10A: mov ax,4C00h / int 21h
    // 10F: mov bx,1234h / iret
    auto r = engine_test::run_bytes({0xB8, 0x60, 0x25, 0xBA, 0x0F, 0x01, 0xCD, 0x21, 0xCD, 0x60, 0xB8, 0x00, 0x4C,
                                     0xCD, 0x21, 0xBB, 0x34, 0x12, 0xCF});
    EXPECT_EQ(r.status, 0) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(pcsim::reg16::bx), 0x1234);
}

TEST(Interrupts, ReturnCodeOfTerminateIsTheExitStatus) {
    // mov ax,4C07h / int 21h
    auto r = engine_test::run_bytes({0xB8, 0x07, 0x4C, 0xCD, 0x21});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.trace, "exec C:\\PROBE.COM \"\"\nexit C:\\PROBE.COM code 7\n");
}

}  // namespace
