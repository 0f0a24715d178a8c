#include "nio/block.h"

#include <algorithm>
#include <cstring>

#include "basic/exception.h"

namespace nio {

std::size_t block::_read(char* buffer, std::size_t n)
{
    std::uint64_t at = input::_position;
    std::size_t got = at >= _bytes.size() ? 0 : std::min<std::size_t>(n, _bytes.size() - at);
    if (got) std::memcpy(buffer, _bytes.data() + at, got);
    input::_position += got;
    return got;
}

int block::_read_char()
{
    if (input::_position >= _bytes.size()) return -1;
    return static_cast<unsigned char>(_bytes[input::_position++]);
}

void block::write(const char* bytes, std::size_t n)
{
    std::uint64_t at = input::_position;
    if (at > _bytes.size() || n > _bytes.size() - at)
        throw nio::exception("buffer channel cannot write past the end of its buffer");
    if (n) std::memcpy(_bytes.data() + at, bytes, n);
    input::_position += n;
    output::_position = input::_position;
}

bool block::_seek(std::uint64_t position)
{
    if (position > _bytes.size()) throw nio::exception("buffer channel cannot seek past the end of its buffer");
    input::_position = position;
    return true;
}

bool block::resize(std::uint64_t length)
{
    _bytes.resize(length);
    if (input::_position >= length) input::_position = 0;
    return true;
}

}  // namespace nio
