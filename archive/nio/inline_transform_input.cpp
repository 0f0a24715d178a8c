#include "nio/inline_transform_input.h"

#include <cstring>

#include "basic/exception.h"
#include "nio/output.h"

namespace nio {

namespace {

class bounded_string_output : public output {
public:
    bounded_string_output(std::string& text, std::size_t limit) : _text(text), _limit(limit) {}
    void write(const char* bytes, std::size_t n) override
    {
        if (n > _limit - _text.size()) throw basic::format_exception("zip item is larger than its recorded size");
        _text.append(bytes, n);
        _position += n;
    }

private:
    std::string& _text;
    std::size_t _limit;
};

}  // namespace

inline_transform_input::inline_transform_input(input& source, std::unique_ptr<transform> codec, std::size_t expected_size)
    : filter_input(source), _codec(std::move(codec)), _expected_size(expected_size)
{
    _codec->set_source(source);
}

void inline_transform_input::decode()
{
    _decoded_all = true;
    _decoded.reserve(_expected_size);
    bounded_string_output sink(_decoded, _expected_size);
    _codec->set_sink(sink);
    _codec->run();
}

std::size_t inline_transform_input::_read(char* buffer, std::size_t n)
{
    if (!_decoded_all) decode();
    std::size_t got = std::min(n, _decoded.size() - _taken);
    std::memcpy(buffer, _decoded.data() + _taken, got);
    _taken += got;
    _position += got;
    return got;
}

}  // namespace nio
