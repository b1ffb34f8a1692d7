// Typed, range-checked reading of one JSON object of a machine file, naming the field on every error.
#ifndef PCSIM_DEVICES_FIELD_READER_H
#define PCSIM_DEVICES_FIELD_READER_H

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pcsim::devices {

// A wrong field: `field` is its path below the section ("hosts[1].devices[0].vendor").
struct config_error : std::runtime_error {
    config_error(const std::string& field_path, const std::string& problem_text, const std::string& allowed_text);
    const char* what() const noexcept override { return message_.c_str(); }
    std::string field;
    std::string problem;
    std::string allowed;

private:
    std::string message_;
};

// Reads the members of one JSON object. Every member must be read (or named as known) before
// `finish()`, which refuses the names nobody asked for, so a misspelt field is never ignored.
class field_reader {
public:
    // `path` is the object's own path ("" for the section itself).
    field_reader(const nlohmann::json& object, std::string path);

    bool has(const std::string& name) const;
    // Numbers: a JSON integer or a hexadecimal string "0x1F". Absent gives `fallback`.
    uint32_t number(const std::string& name, uint32_t low, uint32_t high, uint32_t fallback);
    std::optional<uint32_t> optional_number(const std::string& name, uint32_t low, uint32_t high);
    bool flag(const std::string& name, bool fallback);
    // One of `choices`; absent gives `fallback`.
    std::string choice(const std::string& name, std::initializer_list<const char*> choices, const std::string& fallback);
    // Bytes: a JSON string whose characters U+0000-U+00FF are one byte each. Absent or null gives nullopt.
    std::optional<std::vector<uint8_t>> optional_bytes(const std::string& name, size_t max_length);
    // A member that must be an object or an array; nullptr when absent (or null, if `null_allowed`).
    const nlohmann::json* object(const std::string& name, bool null_allowed = false);
    const nlohmann::json* array(const std::string& name, size_t max_items);
    // Any member, unchecked; nullptr when absent.
    const nlohmann::json* value(const std::string& name);

    std::string path_of(const std::string& name) const;
    std::string path_of(const std::string& name, size_t index) const;
    [[noreturn]] void fail(const std::string& name, const std::string& problem, const std::string& allowed) const;
    // Refuses every member that was not read.
    void finish() const;

private:
    const nlohmann::json& object_;
    std::string path_;
    std::set<std::string> read_;
};

// The same checks for a value that is not an object member (an array item).
uint32_t read_number(const nlohmann::json& value, const std::string& path, uint32_t low, uint32_t high);
std::vector<uint8_t> read_bytes(const nlohmann::json& value, const std::string& path, size_t max_length);
// Throws config_error unless `value` is an object.
void require_object(const nlohmann::json& value, const std::string& path);

}  // namespace pcsim::devices

#endif
