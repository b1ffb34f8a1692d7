// detect_console: colour, start-up attribute and page length from the screen and handle 1.
#include <gtest/gtest.h>

#include "tests/unit/frame/frame_test_support.h"

namespace {
struct console_case {
    const char* what;
    uint8_t mode;
    bool ega;
    uint8_t rows_minus_one;
    uint8_t attribute;
    uint16_t info;
    uint16_t colour_screen;
    uint8_t saved_attribute;
    int16_t page_length;
};

const console_case CONSOLE_CASES[] = {
    {"colour console, 25 rows", 3, true, 24, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    {"43 rows on an EGA", 3, true, 42, 0x07, INFO_CONSOLE, 1, 0x07, 43},
    {"50 rows on a VGA", 3, true, 49, 0x1F, INFO_CONSOLE, 1, 0x1F, 50},
    {"row byte without an EGA is not believed", 3, false, 49, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    {"row byte below 25 rows is not believed", 3, true, 10, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    {"row byte in another mode is not believed", 1, true, 49, 0x07, INFO_CONSOLE, 1, 0x07, 25},
    {"monochrome mode 7", 7, true, 42, 0x07, INFO_CONSOLE, 0, 0x07, 25},
    {"blink bit cleared", 3, true, 24, 0x9E, INFO_CONSOLE, 1, 0x1E, 25},
    {"file", 3, true, 24, 0x07, INFO_FILE_ON_C, 1, 0x07, 0},
    {"NUL device", 3, true, 24, 0x07, INFO_NUL, 1, 0x07, 0},
    {"printer", 3, true, 24, 0x07, INFO_PRINTER, 1, 0x07, 0},
    {"failing IOCTL gives 0", 3, true, 24, 0x07, INFO_CALL_FAILED, 1, 0x07, 0},
    {"console output bits alone in DL", 3, true, 49, 0x07, 0x0082, 1, 0x07, 50},
};
}  // namespace

TEST(DetectConsole, FillsConsoleStateFromScreenAndHandle1) {
    for (const auto& c : CONSOLE_CASES) {
        start_fresh();
        fake.video_mode = c.mode;
        fake.ega = c.ega;
        fake.rows_minus_one = c.rows_minus_one;
        fake.attribute_at_cursor = c.attribute;
        fake.device_info[STDOUT_HANDLE] = c.info;
        console.line_counter = 9;
        detect_console();
        EXPECT_EQ(console.colour_screen, c.colour_screen) << c.what;
        EXPECT_EQ(console.saved_attribute, c.saved_attribute) << c.what;
        EXPECT_EQ(console.page_length, c.page_length) << c.what;
        EXPECT_EQ(console.line_counter, 0) << c.what;
    }
}
