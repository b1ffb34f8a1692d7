// What compiled code calls on its own: block copy, fill and compare, and the sized delete.
#include <stddef.h>

#include "frame/platform/sections.h"

// The loops must stay loops: recognising them as memcpy/memset would make these call themselves.
#define RUNTIME_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))

extern "C" {

RESIDENT_ROUTINE("memcpy") RUNTIME_LOOP void* memcpy(void* dest, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    while (n--) *d++ = *s++;
    return dest;
}

RESIDENT_ROUTINE("memmove") RUNTIME_LOOP void* memmove(void* dest, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    if (d < s) {
        while (n--) *d++ = *s++;
    } else {
        while (n--) d[n] = s[n];
    }
    return dest;
}

RESIDENT_ROUTINE("memset") RUNTIME_LOOP void* memset(void* dest, int value, size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    while (n--) *d++ = static_cast<unsigned char>(value);
    return dest;
}

RESIDENT_ROUTINE("memcmp") int memcmp(const void* a, const void* b, size_t n) {
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

}

// A virtual destructor refers to these; nothing is ever allocated, so nothing is freed.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
