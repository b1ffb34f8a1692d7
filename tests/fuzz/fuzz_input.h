// A fuzz input taken apart front to back: flag bytes, words, counted pieces and the rest.
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

// Past the end every read gives zeros and empty pieces, so any input is a complete script.
class fuzz_input {
public:
    fuzz_input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ == size_; }
    size_t left() const { return size_ - at_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() {
        uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    // At most `limit` bytes, their count given by the next word (taken modulo limit + 1).
    std::string piece(size_t limit) { return bytes(word() % (limit + 1)); }
    // The next `count` bytes, or fewer at the end of the input.
    std::string bytes(size_t count) {
        if (count > left()) count = left();
        std::string out(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return out;
    }
    std::string rest() { return bytes(left()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

#endif
