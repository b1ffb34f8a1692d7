// What is wrong with a text that is not JSON, told as a person reads the file: where, and what.
#include "pcsim/json_problem.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace pcsim {

namespace {

// The parser's names of what it met or wanted, in the words of a person editing the file.
const std::pair<const char*, const char*> TOKEN_WORDS[] = {
    {"end of input", "the end of the file"},
    {"string literal", "a string"},
    {"number literal", "a number"},
    {"true literal", "true"},
    {"false literal", "false"},
    {"null literal", "null"},
    {"'[', '{', or a literal", "a value"},
    {"'}'", "'}'"},
    {"']'", "']'"},
    {"':'", "':'"},
    {"','", "','"},
    {"'['", "'['"},
    {"'{'", "'{'"},
};

std::string token_words(const std::string& token) {
    for (const auto& [name, words] : TOKEN_WORDS)
        if (token == name) return words;
    return token;
}

// What the parser wanted, where a person also needs the other choice: after a value in a list or an
// object, the parser names only the closing bracket, yet a comma is as good there.
std::string wanted_words(const std::string& token, const std::string& context) {
    if (token == "']'") return "a ',' or ']'";
    if (token == "'}'") return "a ',' or '}'";
    if (token == "string literal" && context == "object key") return "a name in double quotes";
    if (token == "end of input") return "the end of the file (the text goes on after the last '}')";
    if (token == "':'") return "a ':'";
    return token_words(token);
}

std::string before(const std::string& text, const std::string& mark) { return text.substr(0, text.find(mark)); }

std::string after(const std::string& text, const std::string& mark) {
    const size_t at = text.find(mark);
    return at == std::string::npos ? "" : text.substr(at + mark.size());
}

// The parser's description ("unexpected '}'; expected string literal", "invalid literal; last read: 'tru'")
// in plain words.
std::string plain_words(const std::string& description, const std::string& context) {
    if (description.rfind("unexpected ", 0) == 0) {
        const std::string met = before(description.substr(11), "; expected ");
        const std::string wanted = after(description, "; expected ");
        if (met == "end of input") return "the file ends before the JSON does (a '}' or ']' is missing)";
        if (wanted.empty()) return token_words(met) + " does not belong here";
        return wanted_words(wanted, context) + " should come here, not " + token_words(met);
    }
    if (description.rfind("invalid literal", 0) == 0)
        return "a word JSON does not know: names and texts need double quotes, and true, false and null "
               "are the only bare words (JSON has no comments)";
    // "invalid string: ...", "invalid number; ...": the reason, without the bytes the parser last read.
    const std::string reason = before(description, "; last read");
    if (reason.rfind("invalid string: ", 0) == 0) return "in a string: " + reason.substr(16);
    if (reason.rfind("invalid number; ", 0) == 0) return "a number that is not one: " + reason.substr(16);
    return reason;
}

// The parser points at the last byte of the token it met; a person looks for the token's first byte.
size_t token_start(const std::string& text, size_t last, const std::string& description) {
    if (last >= text.size()) return last;
    const std::string met = before(description.substr(description.rfind("unexpected ", 0) == 0 ? 11 : 0), ";");
    size_t at = last;
    if (met == "string literal" && text[at] == '"') {
        while (at > 0 && !(text[at - 1] == '"' && (at < 2 || text[at - 2] != '\\'))) --at;
        return at == 0 ? last : at - 1;
    }
    if (met == "number literal") {
        while (at > 0 && std::string_view("0123456789+-.eE").find(text[at - 1]) != std::string_view::npos) --at;
        return at;
    }
    for (const char* word : {"true", "false", "null"})
        if (met == std::string(word) + " literal" && at + 1 >= std::strlen(word)) return at + 1 - std::strlen(word);
    return last;
}

// Line and column of the byte at `offset` (0-based), counted from 1 as editors do.
std::string place_of(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
    const size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const size_t column = line_start == std::string::npos || offset == 0 ? offset + 1 : offset - line_start;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

json_problem describe_json_problem(const nlohmann::json::exception& error, const std::string& text) {
    const std::string message = error.what();
    if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&error)) {
        // The parser's byte is 1-based and points at the last byte it read: the one that is wrong.
        const size_t offset = parse->byte == 0 ? 0 : parse->byte - 1;
        const std::string context = before(after(message, "while parsing "), " - ");
        const std::string description = message.find(" - ") != std::string::npos ? after(message, " - ")
                                                                                 : after(message, ": ");
        if (description.rfind("unexpected end of input", 0) == 0 &&
            text.find_first_not_of(" \t\r\n") == std::string::npos)
            return {place_of(text, offset), "the file is empty"};
        return {place_of(text, token_start(text, offset, description)), plain_words(description, context)};
    }
    // A number beyond a double's range: "number overflow parsing '1e400'". The parser names no place,
    // so the number's first appearance in the text gives it.
    const std::string number = before(after(message, "parsing '"), "'");
    if (message.find("number overflow") != std::string::npos && !number.empty()) {
        const size_t at = text.find(number);
        return {at == std::string::npos ? "(file)" : place_of(text, at), "the number " + number + " is too large"};
    }
    return {"(file)", after(message, "] ").empty() ? message : after(message, "] ")};
}

}  // namespace pcsim
