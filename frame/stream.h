// Standard output and standard error as text-mode streams (each LF goes out as CR LF).
#ifndef FRAME_STREAM_H
#define FRAME_STREAM_H

#include <stdint.h>

// Size of standard output's buffer while it goes to a file: DOS then gets one write per this
// many bytes, plus the forced flushes.
constexpr uint16_t STDOUT_BUFFER_SIZE = 512;

// Looks once at handle 1: a character device makes standard output unit-buffered, anything
// else buffered. Called before the first write (detect_console does it). Until then standard
// output is unit-buffered.
void streams_init();
// The same with the AX=4400h answer for handle 1 already at hand. Anything still buffered is
// flushed first.
void streams_init(uint16_t stdout_device_info);
// Writes `length` bytes; LF becomes CR LF. Standard error, and standard output on a character
// device, are unit-buffered: the bytes reach DOS before the call returns. Any other handle is
// written unit-buffered as well.
void stream_write(uint16_t handle, const char* data, uint16_t length);
void stream_write_text(uint16_t handle, const char* text);
void stream_put_char(uint16_t handle, char ch);
// Hands buffered standard output to DOS; nothing is held for any other handle.
void stream_flush(uint16_t handle);

#endif
