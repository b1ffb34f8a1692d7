// detect_console: colour, start-up attribute and page length from the screen and handle 1.
#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"
#include "tests/unit/row_name.h"

namespace {
// The fields from mode to info are put into the fake machine; the last three are what
// detect_console must leave in console.
struct console_case {
    const char* name;
    uint8_t mode;
    bool ega;
    // Holds the rows less one, so 24 stands for 25 rows and 49 for 50.
    uint8_t rows_minus_one;
    uint8_t attribute;
    uint16_t info;
    uint16_t colour_screen;
    uint8_t saved_attribute;
    // 0 means that output is not paged, which is expected wherever handle 1 is not the console.
    int16_t page_length;
};
void PrintTo(const console_case& c, std::ostream* os) { *os << c.name; }

class DetectConsole : public testing::TestWithParam<console_case> {};

TEST_P(DetectConsole, FillsConsoleStateFromScreenAndHandle1) {
    const console_case& c = GetParam();
    // Has to come first, because its fake_reset would wipe the inputs set below.
    start_fresh();
    fake.video_mode = c.mode;
    fake.ega = c.ega;
    fake.rows_minus_one = c.rows_minus_one;
    fake.attribute_at_cursor = c.attribute;
    fake.device_info[STDOUT_HANDLE] = c.info;
    // start_fresh has already run detect_console, so a leftover 9 is planted to prove that this
    // run sets the counter back to 0.
    console.line_counter = 9;
    detect_console();
    EXPECT_EQ(console.colour_screen, c.colour_screen);
    EXPECT_EQ(console.saved_attribute, c.saved_attribute);
    EXPECT_EQ(console.page_length, c.page_length);
    EXPECT_EQ(console.line_counter, 0);
}

// The row byte counts in mode 3 on an EGA from 25 rows up; otherwise the length falls back to 25.
// Attribute 0x9E loses bit 7 and becomes 0x1E. The file's 0x0002 has bit 1 without bit 7, and
// NUL's 0x8084 has bit 7 without bit 1; both get length 0, while 0x0082 has both bits and is
// paged.
INSTANTIATE_TEST_SUITE_P(Table, DetectConsole, testing::Values(
    console_case{"colour_console_25_rows", 3, true, 24, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    console_case{"43_rows_on_an_ega", 3, true, 42, 0x07, INFO_CONSOLE, 1, 0x07, 43},
    console_case{"50_rows_on_a_vga", 3, true, 49, 0x1F, INFO_CONSOLE, 1, 0x1F, 50},
    console_case{"row_byte_without_an_ega_is_not_believed", 3, false, 49, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    console_case{"row_byte_below_25_rows_is_not_believed", 3, true, 10, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    console_case{"row_byte_in_another_mode_is_not_believed", 1, true, 49, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    console_case{"monochrome_mode_7", 7, true, 42, 0x07, INFO_CONSOLE, 0, 0x07, 25},
    console_case{"blink_bit_cleared", 3, true, 24, 0x9E, INFO_CONSOLE, 1, 0x1E, 25},
    console_case{"file", 3, true, 24, 0x07, INFO_FILE_ON_C, 1, 0x07, 0},
    console_case{"nul_device", 3, true, 24, 0x07, INFO_NUL, 1, 0x07, 0},
    console_case{"printer", 3, true, 24, 0x07, INFO_PRINTER, 1, 0x07, 0},
    console_case{"failing_ioctl_gives_0", 3, true, 24, 0x07, INFO_CALL_FAILED, 1, 0x07, 0},
    console_case{"console_output_bits_alone_in_dl", 3, true, 49, 0x07, 0x0082, 1, 0x07, 50}), row_name());
}  // namespace
