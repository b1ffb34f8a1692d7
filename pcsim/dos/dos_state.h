// What DOS keeps while the machine runs: processes, the memory owner of the running program, open
// files and devices, the current directory, searches, and the end of the root program.
#ifndef PCSIM_DOS_STATE_H
#define PCSIM_DOS_STATE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pcsim/dos/sector_buffers.h"
#include "pcsim/pc.h"

namespace pcsim {

// An open file or device in the system file table.
struct open_file {
    int references = 0;
    std::string name;                    // DOS name (for devices the device name)
    char_device* device = nullptr;       // set for character devices
    bool console = false;                // CON: the screen and the keys
    bool host_stdout = false;            // the --stdout-file
    FILE* stream = nullptr;              // --stdout-file stream
    std::string host_path;               // files on C:
    std::vector<uint8_t> data;           // file content (read at open)
    uint32_t position = 0;
    bool writable = false;
    bool dirty = false;
};

// A running program, its parent's state kept while it runs.
struct process {
    uint16_t psp = 0;
    std::string dos_path;                // C:\NAME.EXE
    std::string name;                    // block name, 8 bytes at most
    // The parent's registers at its AX=4B00h, restored (16-bit halves) at exit.
    std::array<uint16_t, 14> parent_regs{};
};

// One directory entry found by AH=4Eh, waiting for AH=4Fh.
struct find_match {
    std::string name;                    // NAME.EXT
    uint8_t attribute = 0;
    uint32_t size = 0;
    uint16_t time = 0;
    uint16_t date = 0;
};

struct dos_state {
    uint16_t current_psp = 0;
    uint16_t shell_psp = 0;
    seg_off dta{0x80, 0};
    std::vector<process> processes;      // root program first; the last one runs
    uint8_t last_child_code = 0;         // AH=4Dh: AL
    uint8_t last_child_kind = 0;         // AH=4Dh: AH
    std::vector<std::unique_ptr<open_file>> files;       // system file table; index = system file number
    std::vector<std::unique_ptr<char_device>> devices;
    std::string current_dir = "\\";      // of C:, with leading backslash, no trailing one except the root
    std::map<std::string, std::vector<uint8_t>> placed_files;  // upper-case DOS path -> content
    std::map<uint32_t, std::vector<find_match>> searches;  // by DTA address: matches not yet given
    sector_buffers buffers;              // what the run takes from disk, for --stats
    int exit_status = 0;                 // the root program's return code
    bool finished = false;               // the root program has ended
};

}  // namespace pcsim

#endif
