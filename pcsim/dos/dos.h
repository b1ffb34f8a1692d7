// DOS inside the machine: the INT 21h table and the helpers the DOS areas share.
#ifndef PCSIM_DOS_H
#define PCSIM_DOS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pcsim/bios/bios.h"
#include "pcsim/dos/dos_layout.h"
#include "pcsim/machine.h"

namespace pcsim {

constexpr uint16_t STDOUT_HANDLE_NUMBER = 1;
constexpr uint16_t STDERR_HANDLE_NUMBER = 2;

using dos_handler = void (*)(machine&);
using dos_table = std::array<dos_handler, 256>;

// Each area puts its handlers into the INT 21h table by AH.
void register_dos_memory(dos_table& table);
void register_dos_process(dos_table& table);
void register_dos_files(dos_table& table);
void register_dos_console(dos_table& table);

// Memory control blocks (dos_memory.cpp).
constexpr uint16_t FIRST_MCB = 0x0100;
constexpr uint16_t MEMORY_TOP = 0xA000;   // 640 KiB
struct block {
    uint16_t mcb;                 // segment of the header; the block starts at mcb + 1
    uint16_t owner;
    uint16_t size;
};
// Writes the chain as one free block from FIRST_MCB up to MEMORY_TOP.
void dos_memory_init(machine& m);
// The chain in address order; nullopt when a header is damaged.
std::optional<std::vector<block>> dos_blocks(const machine& m);
// First fit: the segment of the new block, or nullopt with `largest` set.
std::optional<uint16_t> dos_allocate(machine& m, uint16_t paragraphs, uint16_t owner, uint16_t& largest);
uint16_t dos_largest_free(machine& m);
void dos_free_owned(machine& m, uint16_t owner);
void dos_set_block_name(machine& m, uint16_t segment, const std::string& name);
void dos_set_block_owner(machine& m, uint16_t segment, uint16_t owner);
uint16_t dos_owned_paragraphs(const machine& m, uint16_t owner);
// AH=4Ah's body: block `segment` to `wanted` paragraphs; 0, or a DOS error code with `available` the
// most the block can hold.
uint16_t dos_resize(machine& m, uint16_t segment, uint16_t wanted, uint16_t& available);

// Files and devices (dos_files.cpp).
// Opens the standard handles of the root shell: CON (or the --stdout-file), AUX, PRN.
void dos_files_init(machine& m);
// A valid 8.3 name (or "." or ".."), upper case.
bool dos_is_short_name(const std::string& name);
// Reads a whole file of drive C: (placed files first, then the host folder), at most `limit`
// bytes of a host file; nullopt for a host entry that is not a regular file.
std::optional<std::vector<uint8_t>> dos_read_whole_file(machine& m, const std::string& dos_path, size_t limit);
// "C:\DIR\NAME.EXT" from a path as a program gives it (relative to the current directory).
std::string dos_full_path(const machine& m, const std::string& path);
// The system file number behind a handle of the current process, or -1.
int dos_handle_file(machine& m, uint16_t handle);
// Closes every handle of the process whose PSP is at `psp`.
void dos_close_all(machine& m, uint16_t psp);
// Adds one reference to every open file in a JFT (a child inherits its parent's handles).
void dos_inherit_handles(machine& m, const uint8_t* jft);
// AH=40h body, also used by AH=02h/09h: writes to the handle; the count written or nullopt with an error set.
std::optional<uint16_t> dos_write_handle(machine& m, uint16_t handle, const uint8_t* data, uint16_t length);

// Console (dos_console.cpp): bytes that reach CON go to the screen and to our stdout (stderr for handle 2).
void console_write(machine& m, const uint8_t* data, size_t length, bool error_stream);

// Processes (dos_process.cpp).
// Builds the root shell and loads the program as its child; false with the run failed.
bool dos_start(machine& m);
// How a program ended, as AH=4Dh gives it in AH.
constexpr uint8_t TERMINATE_NORMAL = 0x00;
constexpr uint8_t TERMINATE_RESIDENT = 0x03;
// Ends the running program with `code` (AL) and `kind`. A resident program keeps its blocks and
// its open files; any other gives both back.
void dos_terminate(machine& m, uint8_t code, uint8_t kind);

}  // namespace pcsim

#endif
