// Calls a program asks things with: get PSP, and the EGA/VGA calls that tell the row count and the display.
#include <gtest/gtest.h>

#include "run_bytes.h"
#include "tests/unit/row_name.h"

namespace {

using pcsim::reg16;

// Runs `code` (ending in jmp $) until the budget stops it, so its registers can be looked at.
engine_test::finished_run run_until_stopped(const std::vector<uint8_t>& code, uint8_t mode, uint8_t rows) {
    return engine_test::run_bytes(code, "PROBE.COM", [&](pcsim::run_config& c, const std::string&) {
        c.budget = 1000;
        c.dos.video_mode = mode;
        c.dos.rows = rows;
    });
}

TEST(GetPsp, BothFunctionsGiveTheRunningProgramsPsp) {
    for (uint8_t function : {0x62, 0x51}) {
        // mov ah,function / int 21h / jmp $
        auto r = run_until_stopped({0xB4, function, 0xCD, 0x21, 0xEB, 0xFE}, 3, 25);
        EXPECT_EQ(r.pc->reg(reg16::bx), r.pc->dos.current_psp) << std::hex << int(function);
        EXPECT_NE(r.pc->dos.current_psp, r.pc->dos.shell_psp);
    }
}

struct video_query {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t mode, rows;
    reg16 reg;
    uint16_t mask, expected;
};
void PrintTo(const video_query& c, std::ostream* os) {
    *os << c.name << " in mode " << int(c.mode) << " with " << int(c.rows) << " rows";
}

// mov ax,1130h / xor bh,bh / int 10h / jmp $
const std::vector<uint8_t> FONT_INFO = {0xB8, 0x30, 0x11, 0x30, 0xFF, 0xCD, 0x10, 0xEB, 0xFE};
// mov ah,12h / mov bl,10h / int 10h / jmp $
const std::vector<uint8_t> EGA_INFO = {0xB4, 0x12, 0xB3, 0x10, 0xCD, 0x10, 0xEB, 0xFE};
// mov ax,1A00h / int 10h / jmp $
const std::vector<uint8_t> DISPLAY_CODE = {0xB8, 0x00, 0x1A, 0xCD, 0x10, 0xEB, 0xFE};

const video_query QUERIES[] = {
    {"font_info_gives_rows_minus_one_in_dl_for_25", FONT_INFO, 3, 25, reg16::dx, 0x00FF, 24},
    {"font_info_gives_rows_minus_one_in_dl_for_43", FONT_INFO, 3, 43, reg16::dx, 0x00FF, 42},
    {"font_info_gives_rows_minus_one_in_dl_for_50", FONT_INFO, 3, 50, reg16::dx, 0x00FF, 49},
    {"font_info_gives_16_scan_lines_for_25_rows", FONT_INFO, 3, 25, reg16::cx, 0xFFFF, 16},
    {"font_info_gives_8_scan_lines_for_50_rows", FONT_INFO, 3, 50, reg16::cx, 0xFFFF, 8},
    // BL not 10h any more tells a program an EGA or VGA is there; BH 0 colour, 1 mono.
    {"ega_info_answers_colour", EGA_INFO, 3, 25, reg16::bx, 0xFFFF, 0x0003},
    {"ega_info_answers_mono", EGA_INFO, 7, 25, reg16::bx, 0xFFFF, 0x0103},
    {"display_code_call_is_supported", DISPLAY_CODE, 3, 25, reg16::ax, 0x00FF, 0x1A},
    {"display_code_is_vga_colour", DISPLAY_CODE, 3, 25, reg16::bx, 0x00FF, 0x08},
    {"display_code_is_vga_mono", DISPLAY_CODE, 7, 25, reg16::bx, 0x00FF, 0x07},
};

class VideoQueries : public testing::TestWithParam<video_query> {};

TEST_P(VideoQueries, AnswerAsAVgaBios) {
    const video_query& q = GetParam();
    auto r = run_until_stopped(q.code, q.mode, q.rows);
    EXPECT_NE(r.pc->failure().find("budget"), std::string::npos) << r.pc->failure();
    EXPECT_EQ(r.pc->reg(q.reg) & q.mask, q.expected);
    // The BIOS data area agrees: 0040:0084 holds rows - 1, 0040:0049 the mode.
    EXPECT_EQ(r.pc->read8(0x484), q.rows - 1);
    EXPECT_EQ(r.pc->read8(0x449), q.mode);
}

INSTANTIATE_TEST_SUITE_P(Table, VideoQueries, testing::ValuesIn(QUERIES),
                         row_name());

}  // namespace
