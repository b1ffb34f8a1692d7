// Unpacks a run-length packed report text line by line for write_text.
#include "pluglist/packed_text.h"

#include "frame/output.h"

void write_packed(const char* packed) {
    char line[PACK_LINE_LIMIT + 1];
    uint16_t length = 0;
    while (*packed != '\0') {
        uint16_t count = 1;
        if (*packed == PACK_RUN_MARK) {
            count = static_cast<uint8_t>(packed[1]);
            packed += 2;
        }
        char ch = *packed++;
        for (; count > 0; --count) {
            line[length++] = ch;
            // Packing checked the line lengths; the bound keeps the buffer safe all the same.
            if (ch == '\n' || length == PACK_LINE_LIMIT) {
                line[length] = '\0';
                write_text(line);
                length = 0;
            }
        }
    }
    if (length > 0) {
        line[length] = '\0';
        write_text(line);
    }
}
