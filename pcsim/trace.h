// The --trace log: one line per driver call, program execution, beep and key read.
#ifndef PCSIM_TRACE_H
#define PCSIM_TRACE_H

#include <cstdio>
#include <string>
#include <string_view>

namespace pcsim {

class trace_log {
public:
    trace_log() = default;
    ~trace_log();
    trace_log(const trace_log&) = delete;
    trace_log& operator=(const trace_log&) = delete;

    // Opens FILE for writing; false when it cannot be created.
    bool open(const std::string& file);
    bool enabled() const { return out_ != nullptr; }
    void line(std::string_view text);
    // False when some of the log could not be written.
    bool close();

private:
    FILE* out_ = nullptr;
};

// Bytes as the trace shows them: printable ASCII as is, '"' and '\' and every other byte as \xHH.
std::string trace_quote(const void* data, size_t length);

}  // namespace pcsim

#endif
