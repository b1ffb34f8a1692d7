// The --trace log.
#include "pcsim/trace.h"

#include <cstdint>

namespace pcsim {

// Writes text lines to a file owned by trace_log, where a null out_ makes line and close do
// nothing, and turns raw bytes into quoted text without control characters.
trace_log::~trace_log() { close(); }

bool trace_log::open(const std::string& file) {
    close();
    out_ = std::fopen(file.c_str(), "wb");
    return out_ != nullptr;
}

void trace_log::line(std::string_view text) {
    if (!out_) return;
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
}

bool trace_log::close() {
    if (!out_) return true;
    // The error flag must be read before fclose ends the stream; fclose can itself fail while
    // flushing buffered text, so both results count.
    const bool written = std::ferror(out_) == 0;
    const bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    return written && closed;
}

std::string trace_quote(const void* data, size_t length) {
    static const char HEX[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
    }
    out += '"';
    return out;
}

}  // namespace pcsim
