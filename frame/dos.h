// Named DOS services: each builds its registers, calls INT 21h and reports 1/0 or a value.
#ifndef FRAME_DOS_H
#define FRAME_DOS_H

#include <stdint.h>

#include "frame/far_text.h"

constexpr uint16_t STDIN_HANDLE = 0;
constexpr uint16_t STDOUT_HANDLE = 1;
constexpr uint16_t STDERR_HANDLE = 2;

constexpr uint8_t OPEN_READ_ONLY = 0x00;           // AH=3Dh access mode in AL
constexpr uint8_t OPEN_READ_WRITE = 0x02;

// AH=42h origin in AL.
constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_END = 2;

constexpr uint16_t DEVICE_INFO_CHARACTER = 0x0080; // AX=4400h DX bit 7: character device
constexpr uint16_t DEVICE_INFO_CONSOLE_OUT = 0x0002; // bit 1: console output device

// AH=40h. Gives the count DOS reports as written, 0 on error.
uint16_t dos_write(uint16_t handle, const void* data, uint16_t length);
// AH=3Fh. Gives the count read, 0 on error or end.
uint16_t dos_read(uint16_t handle, void* data, uint16_t length);
// AH=3Dh. 1 and the handle on success.
int16_t dos_open(const char* path, uint8_t access, uint16_t* handle);
// AH=3Eh.
int16_t dos_close(uint16_t handle);
// AH=42h: moves the file pointer of `handle` to `offset` from `origin`. 1 and the new position
// (from the file's start) on success, 0 when DOS refuses.
int16_t dos_lseek(uint16_t handle, uint32_t offset, uint8_t origin, uint32_t* position);
// AX=4400h with DX=0 on entry; gives DX as returned (the carry flag is not examined,
// so a failing call gives 0).
uint16_t dos_device_info(uint16_t handle);
// AX=4410h (query generic IOCTL capability for a handle) with CH=category, CL=function.
// 1 when the carry flag comes back clear.
int16_t dos_ioctl_query(uint16_t handle, uint8_t category, uint8_t function);
// AH=30h: the DOS major version in AL.
uint8_t dos_major_version();
// AX=3306h with BX=0: gives BX (BL major, BH minor); 0 when DOS does not know the call.
uint16_t dos_true_version();
// AH=0Bh: 1 when a key is waiting on standard input.
int16_t dos_key_available();
// AH=07h: one key from standard input, without echo; waits.
uint8_t dos_read_key();
// AH=4Eh with CX=attributes. 1 when a match exists. Uses the default DTA (PSP:80h), so the
// command tail must have been copied before.
int16_t dos_find_first(const char* path, uint16_t attributes);
// AX=4B00h: runs `path` with the command tail " " + `argument` + CR and waits for it.
// 1 when the child ran (its return code then comes from dos_child_return_code), 0 when DOS
// could not start it. An argument longer than a command tail holds is cut.
int16_t dos_exec(const char* path, const char* argument);
// Runs `name` (a bare file name) from the current directory, else from each directory of PATH
// in order. 1 when it ran.
int16_t dos_exec_along_path(const char* name, const char* argument);
// AH=4Dh: the return code of the last child.
uint8_t dos_child_return_code();
// AH=4Ch.
[[noreturn]] void dos_exit(uint8_t code);

// Interrupt vectors and memory blocks, for a program that stays resident (resident/README.md).
// AH=35h: the handler of `vector` (ES:BX).
seg_off dos_get_vector(uint8_t vector);
// AH=25h: `handler` (DS:DX) becomes the handler of `vector`. Its segment must not be 0, which the
// interrupt gate takes for the own segment.
void dos_set_vector(uint8_t vector, seg_off handler);
// AH=49h: gives the block at `segment` back to DOS. 1 when DOS took it.
int16_t dos_free_block(uint16_t segment);
// AH=31h: ends the program with return code `code`, keeping `paragraphs` paragraphs from its PSP on.
[[noreturn]] void dos_keep_resident(uint16_t paragraphs, uint8_t code);

// Process data reached through the PSP and the memory control blocks.
// Copies `length` bytes of the command tail area (PSP:81h) into `dest`.
void dos_copy_command_tail(char* dest, uint16_t length);
// The 8-byte owner name of the parent's memory control block (PSP:16h segment - 1, offset 8).
void dos_parent_block_name(char dest[8]);
// Writes 8 bytes over the owner name of the program's own memory control block.
void dos_set_own_block_name(const char name[8]);
// Copies the value of environment variable `name` (exact, upper-case name) into `dest`, cut to
// `capacity` - 1 characters and NUL-terminated. 1 when the variable is set.
int16_t dos_get_env(const char* name, char* dest, uint16_t capacity);
// The value of environment variable `name` (exact, upper-case name) where it stands in the
// environment block, whatever its length. 1 when the variable is set.
int16_t dos_env_text(const char* name, far_text* value);
// Copies `length` bytes that start at the program path behind the environment strings (after
// the empty string and the count word). 0 when no path can be found there.
int16_t dos_program_path_bytes(char* dest, uint16_t length);

#endif
