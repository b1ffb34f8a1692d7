// What is wrong with a text that is not JSON, told as a person reads the file: where, and what.
#ifndef PCSIM_JSON_PROBLEM_H
#define PCSIM_JSON_PROBLEM_H

#include <string>

#include <nlohmann/json.hpp>

namespace pcsim {

struct json_problem {
    std::string place;   // "line 3, column 14", or "(file)" where the parser names no place
    std::string what;    // "a ',' or '}' should come here, not a string"
};

// The parser's exception for `text` in plain words, without the parser's own codes.
json_problem describe_json_problem(const nlohmann::json::exception& error, const std::string& text);

}  // namespace pcsim

#endif
