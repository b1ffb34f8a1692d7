// Character helpers shared by the scanners and the start-up checks.
#ifndef FRAME_ASCII_H
#define FRAME_ASCII_H

// Upper-cases the ASCII letters a to z; every other byte is left alone.
inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

#endif
