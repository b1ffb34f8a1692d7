// An Epson-like printer in remote mode: judges every byte it is sent and answers IQ, ST and RS.
#ifndef PCSIM_DEVICES_EPSON_REMOTE_H
#define PCSIM_DEVICES_EPSON_REMOTE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pcsim::devices {

// The byte sequences the printer understands, each received whole in one write.
extern const std::vector<uint8_t> EPSON_EXIT_PACKET_MODE;   // 31 bytes
extern const std::vector<uint8_t> EPSON_INK_QUANTITY;       // 32 bytes, remote command "IQ"
extern const std::vector<uint8_t> EPSON_STATUS;             // 33 bytes, remote command "ST"
extern const std::vector<uint8_t> EPSON_RESET;              // 32 bytes, remote command "RS"

// Replies to the remote commands; nullopt = no answer at all.
struct epson_replies {
    std::optional<std::vector<uint8_t>> iq, st, rs;
};

struct epson_settings {
    bool packet_mode = false;          // ignores remote commands until the exit-packet-mode sequence
    bool silent_until_reset = false;   // answers nothing before the first reset sequence
    epson_replies replies;
    // Replies from the first reset sequence on, in place of `replies`; nullopt = the same replies.
    std::optional<epson_replies> after_reset;
};

enum class epson_verdict {
    exit_packet_mode,     // the exit-packet-mode sequence
    ink_quantity,         // a well-formed IQ frame
    status,               // a well-formed ST frame
    reset,                // a well-formed RS frame
    rejected,             // matches no sequence: no answer
};

struct epson_judgement {
    epson_verdict verdict = epson_verdict::rejected;
    bool answered = false;            // a reply was queued
    std::string note;                 // why it was ignored or where it went wrong, for the trace
};

class epson_printer {
public:
    explicit epson_printer(epson_settings settings);

    // One write's bytes, judged as a whole.
    epson_judgement receive(const uint8_t* data, size_t length);
    // Takes up to `max` bytes of the queued replies.
    std::vector<uint8_t> take_reply(size_t max);
    size_t pending() const { return queue_.size(); }
    // What the machine file set up (the stand-in drivers' description is made from it).
    const epson_settings& settings() const { return settings_; }

private:
    void queue(const std::optional<std::vector<uint8_t>>& reply, epson_judgement& j);

    epson_settings settings_;
    bool in_packet_mode_;
    bool reset_seen_ = false;
    std::vector<uint8_t> queue_;
};

// The verdict for `data` alone: which sequence it is, or where it leaves the closest one.
epson_judgement epson_classify(const uint8_t* data, size_t length);

}  // namespace pcsim::devices

#endif
