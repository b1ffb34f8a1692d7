// A scripted stand-in for the DOS, BIOS and far-call services, for host builds of the logic.
#ifndef TESTS_FAKE_PLATFORM_H
#define TESTS_FAKE_PLATFORM_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Thrown by the fake dos_exit, so a test can catch the end of a run.
struct fake_exit {
    uint8_t code;
};

struct fake_beep {
    uint16_t hertz;
    uint32_t milliseconds;
};

struct fake_exec {
    std::string path;
    std::string argument;
};

// A plain file that dos_open opened: its name and the read position.
struct fake_open_file {
    std::string name;
    uint32_t position;
};

// The segment of every far address that data_far_pointer hands out; its offsets name host objects
// (fake_platform::far_pointers).
constexpr uint16_t FAKE_DATA_SEGMENT = 0x1234;

struct fake_platform {
    // DOS
    std::map<uint16_t, std::string> written;      // bytes per handle, as DOS received them
    std::vector<uint16_t> write_calls;            // handle of every AH=40h call, in order
    std::map<uint16_t, uint16_t> device_info;     // AX=4400h answers; missing handle gives 0
    std::set<std::string> openable;               // device or file names dos_open accepts
    std::map<std::string, uint16_t> opened_info;  // device info of a handle opened by name
    std::set<std::string> ioctl_query_ok;         // names whose AX=4410h answers with carry clear
    uint8_t major_version = 5;
    uint16_t true_version = 0x0005;
    std::deque<uint8_t> keys;                     // an empty queue ends the run as a stall
    std::set<std::string> existing_files;         // full paths dos_find_first finds
    // Plain files by upper-case full path: dos_open opens them, dos_read reads them from the
    // handle's position onwards.
    std::map<std::string, std::string> files;
    std::map<uint16_t, fake_open_file> open_files;  // the open ones by handle
    uint32_t file_bytes_read = 0;                  // by dos_read from plain files
    std::vector<fake_exec> execs;
    // Runs for an exec whose path or name (upper-case) is a key; gives the child's return code.
    std::map<std::string, std::function<uint8_t(const std::string& argument)>> children;
    uint8_t child_code = 0;
    std::string command_tail_area;                // PSP:81h onwards (padded with zeros to 127)
    std::string parent_name = std::string("COMMAND\0", 8);
    std::string own_name;
    std::map<std::string, std::string> env;
    std::string program_path = "C:\\PLUGLIST.EXE";
    bool program_path_available = true;
    // BIOS
    uint8_t video_mode = 3;
    uint8_t columns = 80;
    bool ega = true;
    uint8_t rows_minus_one = 24;
    uint8_t attribute_at_cursor = 0x07;
    uint8_t cursor_row = 0, cursor_column = 0;
    std::vector<std::pair<uint8_t, uint8_t>> screen_cells;  // (char, attribute) written by AH=09h
    // The text screen as AH=09h left it: (row, column) -> (char, attribute). AH=0Eh moves the
    // cursor (CR to column 0, LF down a row, scrolling this map at the bottom row).
    std::map<std::pair<uint8_t, uint8_t>, std::pair<uint8_t, uint8_t>> screen;
    uint16_t scrolls = 0;
    std::string teletype;
    std::vector<fake_beep> beeps;
    uint32_t clock_ms = 0;
    uint16_t speaker_hertz = 0;
    bool speaker_is_on = false;
    uint32_t speaker_on_since = 0;
    // far call-back
    std::vector<std::string> callback_pieces;
    // The host object behind each offset that data_far_pointer handed out, so that a fake
    // service can reach a buffer that the code passed it as a far address.
    std::map<uint16_t, const void*> far_pointers;
    std::vector<std::pair<uint16_t, uint16_t>> callback_targets;  // (segment, offset) of each call
    // Every text handed out as a far_text stands in a segment of its own, from offset 0: its
    // host bytes and, for an environment value, its length (a read behind its NUL stops the
    // test program, as a read past a text must never happen).
    struct far_text_place {
        const char* bytes;
        size_t length;  // SIZE_MAX when unknown
    };
    std::map<uint16_t, far_text_place> far_texts;

    std::string out() const;  // everything written to handle 1
    std::string err() const;  // everything written to handle 2
};

extern fake_platform fake;
// Back to a fresh machine: console on handle 1, colour mode 3, 25 rows.
void fake_reset();

#endif
