// Standard output and standard error as text-mode streams (each LF goes out as CR LF).
#ifndef FRAME_STREAM_H
#define FRAME_STREAM_H

#include <stdint.h>

// Looks once at handle 1: a character device makes standard output unit-buffered, anything
// else buffered. Called before the first write.
void streams_init();
// Writes `length` bytes; LF becomes CR LF. Standard error is always unit-buffered.
void stream_write(uint16_t handle, const char* data, uint16_t length);
void stream_write_text(uint16_t handle, const char* text);
void stream_put_char(uint16_t handle, char ch);
// Hands buffered standard output to DOS.
void stream_flush(uint16_t handle);

#endif
