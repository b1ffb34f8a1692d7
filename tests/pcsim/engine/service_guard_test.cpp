// A service that writes into a buffer the program named outside its memory fails the run like the program's own write.
#include <gtest/gtest.h>

#include "pcsim/machine_file.h"
#include "run_bytes.h"
#include "tests/unit/row_name.h"

namespace {

constexpr uint32_t OUTSIDE = 0x00500;   // 0000:0500, below the first memory block: nobody's

struct service_case {
    const char* name;
    const char* machine;             // machine file text, for the drivers
    std::vector<uint8_t> code;
    const char* message;             // start of the failure after "guard: "
};
void PrintTo(const service_case& c, std::ostream* os) {
    *os << c.name << " on machine " << testing::PrintToString(c.machine);
}

// Function 229 with a 64-byte request block at offset 0120h: host 0FFh, buffer SEG:0500, length 2048. SEG is 0
// or, with `own_segment`, the program's own (its CS is stored into the block first).
std::vector<uint8_t> table_copy_program(bool own_segment) {
    // 100: mov ax,cs / mov [013Ah],ax             (own_segment; nop x5 otherwise)
    // 105: mov dx,0120h / mov ax,5001h / mov bx,5553h / mov cx,4221h / int 14h
    // 113: mov ax,4C00h / int 21h
    std::vector<uint8_t> code = {0x8C, 0xC8, 0xA3, 0x3A, 0x01, 0xBA, 0x20, 0x01, 0xB8, 0x01, 0x50, 0xBB,
                                 0x53, 0x55, 0xB9, 0x21, 0x42, 0xCD, 0x14, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    if (!own_segment) std::fill(code.begin(), code.begin() + 5, 0x90);
    code.resize(0x20 + 64, 0);
    code[0x20] = 229;
    code[0x22] = 0xFF;
    code[0x20 + 0x19] = 0x05;   // buffer offset 0500h
    code[0x20 + 0x1D] = 0x08;   // length 0800h
    return code;
}

constexpr const char* TABLE_MACHINE =
    R"({"usb_host": {"notification_table": [{"handle": 0, "notify_segment": "0x1234", "notify_offset": 0}]}})";

const service_case CASES[] = {
    // xor ax,ax / mov ds,ax / mov si,0500h / mov ah,47h / xor dl,dl / int 21h / mov ax,4C00h / int 21h
    {"current_directory", "{}",
     {0x31, 0xC0, 0x8E, 0xD8, 0xBE, 0x00, 0x05, 0xB4, 0x47, 0x30, 0xD2, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     "INT 21h AH=47h get current directory writes 1 byte(s) at 00500 (0000:0500)"},
    // xor ax,ax / mov ds,ax / mov bx,0500h / mov cx,0020h / xor dx,dx / mov ax,1B20h / int 17h
    // mov ax,4C00h / int 21h
    {"device_id",
     R"({"printer_driver": {"ports": {"LPT1": {"attached": {"kind": "device_id_only", "device_id": "MFG:HP;CLS:PRINTER;"}}}}})",
     {0x31, 0xC0, 0x8E, 0xD8, 0xBB, 0x00, 0x05, 0xB9, 0x20, 0x00, 0x31, 0xD2, 0xB8, 0x20, 0x1B, 0xCD, 0x17, 0xB8,
      0x00, 0x4C, 0xCD, 0x21},
     "INT 17h AX=1B20h get Device ID writes 21 byte(s) at 00500 (0000:0500)"},
    {"notification_table", TABLE_MACHINE, table_copy_program(false), "INT 14h function 229 (the notification table copy) writes 2048 byte(s) at 00500 (0000:0500)"},
};

class ServiceGuard : public testing::TestWithParam<service_case> {};

TEST_P(ServiceGuard, BufferOfNobodyFailsRunUnwritten) {
    const service_case& c = GetParam();
    auto r = engine_test::run_bytes(c.code, "PROBE.COM", [&](pcsim::run_config& cfg, const std::string&) {
        cfg.budget = 10000;
        cfg.installers = pcsim::parse_machine_file(c.machine, "m.json", ".").installers;
    });
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.pc->failure().rfind(std::string("guard: ") + c.message, 0), 0u) << r.pc->failure();
    for (uint32_t a = OUTSIDE; a < OUTSIDE + 0x800; ++a) ASSERT_EQ(r.pc->read8(a), 0) << std::hex << a;
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceGuard, testing::ValuesIn(CASES),
                         row_name());

TEST(ServiceGuard, BufferInsideTheProgramIsWritten) {
    auto r = engine_test::run_bytes(table_copy_program(true), "PROBE.COM", [](pcsim::run_config& cfg, const std::string&) {
        cfg.budget = 10000;
        cfg.installers = pcsim::parse_machine_file(TABLE_MACHINE, "m.json", ".").installers;
    });
    EXPECT_EQ(r.status, 0) << r.pc->failure();
    // Entry 0's notify segment (table bytes 14 and 15) landed in the program's buffer.
    EXPECT_EQ(r.pc->read16(pcsim::linear(r.pc->dos.current_psp, 0x0500 + 14)), 0x1234);
}

}  // namespace
