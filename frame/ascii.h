// Character helpers shared by the scanners and the start-up checks.
#ifndef FRAME_ASCII_H
#define FRAME_ASCII_H

// Upper-cases the ASCII letters a to z; every other byte is left alone.
// Out of line for size: its copies in the scanners and the start-up checks cost more than the calls.
[[gnu::noinline]] inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

#endif
