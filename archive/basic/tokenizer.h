#pragma once
// Splits a text at one separator; empty parts are kept.
#include <string>
#include <vector>

namespace basic {

class tokenizer {
public:
    tokenizer(const std::string& text, char separator);

    std::size_t count() const { return _tokens.size(); }
    const std::string& operator[](std::size_t i) const { return _tokens[i]; }
    std::vector<std::string>::const_iterator begin() const { return _tokens.begin(); }
    std::vector<std::string>::const_iterator end() const { return _tokens.end(); }

private:
    std::vector<std::string> _tokens;
};

}  // namespace basic
