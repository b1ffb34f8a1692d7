// An Epson-like printer in remote mode: judges every byte it is sent and answers IQ, ST and RS.
#include "pcsim/devices/epson_remote.h"

#include <cstdio>

namespace pcsim::devices {

// Matches each write against four fixed byte sequences and plays back the reply configured for the
// one it equals. receive() gets a verdict from epson_classify(), which knows no printer state,
// then applies that state: packet mode and whether a reset has been accepted. Replies are appended
// to queue_, and take_reply() drains them from the front in a separate call. No partial input is
// kept, so a sequence split over two writes is rejected twice.
const std::vector<uint8_t> EPSON_EXIT_PACKET_MODE = {
    0x01, 0x40, 0x00, 0x00, 0x00, 0x1B, 0x01, 0x40, 0x45, 0x4A, 0x4C, 0x20, 0x31, 0x32, 0x38, 0x34,
    0x2E, 0x34, 0x0A, 0x40, 0x45, 0x4A, 0x4C, 0x20, 0x20, 0x20, 0x20, 0x20, 0x0A, 0x1B, 0x40};
const std::vector<uint8_t> EPSON_INK_QUANTITY = {
    0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31, 0x49,
    0x51, 0x01, 0x00, 0x01, 0x1B, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x40};
const std::vector<uint8_t> EPSON_STATUS = {
    0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31, 0x53,
    0x54, 0x02, 0x00, 0x00, 0x01, 0x1B, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x40};
const std::vector<uint8_t> EPSON_RESET = {
    0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 0x52, 0x45, 0x4D, 0x4F, 0x54, 0x45, 0x31, 0x52,
    0x53, 0x01, 0x00, 0x01, 0x1B, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x00, 0x1B, 0x40};

namespace {

struct known_sequence {
    const std::vector<uint8_t>* bytes;
    epson_verdict verdict;
    const char* name;
};

// The order matters for rejected input: on an equal prefix epson_classify() names the earlier
// entry.
const known_sequence SEQUENCES[] = {
    {&EPSON_EXIT_PACKET_MODE, epson_verdict::exit_packet_mode, "exit packet mode"},
    {&EPSON_INK_QUANTITY, epson_verdict::ink_quantity, "remote IQ"},
    {&EPSON_STATUS, epson_verdict::status, "remote ST"},
    {&EPSON_RESET, epson_verdict::reset, "remote RS"},
};

size_t common_prefix(const std::vector<uint8_t>& expected, const uint8_t* data, size_t length) {
    size_t n = 0;
    while (n < expected.size() && n < length && expected[n] == data[n]) ++n;
    return n;
}

}  // namespace

// Only a full match of equal length is accepted; otherwise the note describes the sequence with
// the longest common prefix. IQ, ST and RS share their first 15 bytes, so a write that has those
// and then 41 ties all three, and the note reads "byte 15 is 41, remote IQ has 49 there".
epson_judgement epson_classify(const uint8_t* data, size_t length) {
    epson_judgement j;
    const known_sequence* closest = nullptr;
    size_t closest_prefix = 0;
    for (const known_sequence& s : SEQUENCES) {
        const size_t prefix = common_prefix(*s.bytes, data, length);
        if (prefix == s.bytes->size() && length == s.bytes->size()) {
            j.verdict = s.verdict;
            j.note = s.name;
            return j;
        }
        // The null test makes the first entry the closest even with a prefix of 0, so `closest` is
        // set after the loop, also for an empty write.
        if (closest == nullptr || prefix > closest_prefix) {
            closest = &s;
            closest_prefix = prefix;
        }
    }
    char text[128];
    // Three ways to miss: a differing byte inside both, a write that ends too early, or extra
    // bytes after a complete sequence. The first test also keeps both index accesses in range.
    if (closest_prefix < length && closest_prefix < closest->bytes->size()) {
        std::snprintf(text, sizeof text, "rejected: byte %zu is %02X, %s has %02X there", closest_prefix,
                      data[closest_prefix], closest->name, (*closest->bytes)[closest_prefix]);
    } else if (length < closest->bytes->size()) {
        std::snprintf(text, sizeof text, "rejected: %zu bytes, %s has %zu", length, closest->name, closest->bytes->size());
    } else {
        std::snprintf(text, sizeof text, "rejected: %zu bytes after a whole %s", length - closest->bytes->size(),
                      closest->name);
    }
    j.note = text;
    return j;
}

epson_printer::epson_printer(epson_settings settings)
    : settings_(std::move(settings)), in_packet_mode_(settings_.packet_mode) {}

void epson_printer::queue(const std::optional<std::vector<uint8_t>>& reply, epson_judgement& j) {
    // nullopt leaves `answered` false, while a configured reply of zero bytes still counts as
    // answered.
    if (!reply) {
        j.note += ", no reply configured";
        return;
    }
    queue_.insert(queue_.end(), reply->begin(), reply->end());
    j.answered = true;
    j.note += ", " + std::to_string(reply->size()) + " reply bytes queued";
}

epson_judgement epson_printer::receive(const uint8_t* data, size_t length) {
    epson_judgement j = epson_classify(data, length);
    // Once a reset was seen, after_reset replaces the whole set: a reply missing there means no
    // answer, not a fall back to `replies`.
    const epson_replies& replies = reset_seen_ && settings_.after_reset ? *settings_.after_reset : settings_.replies;
    switch (j.verdict) {
    case epson_verdict::rejected:
        break;
    case epson_verdict::exit_packet_mode:
        in_packet_mode_ = false;
        break;
    case epson_verdict::reset:
        // An ignored reset leaves reset_seen_ unset, so it does not end silent_until_reset.
        if (in_packet_mode_) {
            j.note += ", ignored in packet mode";
            break;
        }
        // A reset printer starts afresh: nothing pending, and back in packet mode if it started there.
        reset_seen_ = true;
        // Must come before queue(), or the reset's own reply would be dropped with the old ones.
        queue_.clear();
        in_packet_mode_ = settings_.packet_mode;
        // Chosen afresh because `replies` was picked before reset_seen_ changed and would still be
        // the old set on the first reset.
        queue(settings_.after_reset ? settings_.after_reset->rs : settings_.replies.rs, j);
        break;
    case epson_verdict::ink_quantity:
    case epson_verdict::status:
        if (in_packet_mode_) {
            j.note += ", ignored in packet mode";
        } else if (settings_.silent_until_reset && !reset_seen_) {
            j.note += ", silent until a reset";
        } else {
            queue(j.verdict == epson_verdict::ink_quantity ? replies.iq : replies.st, j);
        }
        break;
    }
    return j;
}

std::vector<uint8_t> epson_printer::take_reply(size_t max) {
    // Replies are joined without boundaries, so one call may return the end of one and the start
    // of the next. With 10 bytes queued and `max` 4, the first 4 are returned and 6 stay.
    const size_t n = max < queue_.size() ? max : queue_.size();
    std::vector<uint8_t> out(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

}  // namespace pcsim::devices
