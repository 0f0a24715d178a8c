/*
 * Cuts the text at each separator in one pass: "a,,b" gives three tokens, "a," gives two, an empty
 * text none.
 */
#include "basic/tokenizer.h"

namespace basic {

tokenizer::tokenizer(const std::string& text, char separator)
{
    if (text.empty()) return;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            _tokens.push_back(text.substr(start));
            return;
        }
        _tokens.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace basic
