#include "nio/limited_input.h"

#include <algorithm>

#include "basic/exception.h"

namespace nio {

void limited_input::begin()
{
    _position = _source->tell() - _offset;
    _end = _limit == no_limit || _position + _limit < _position ? no_limit : _position + _limit;
}

std::size_t limited_input::_read(char* buffer, std::size_t n)
{
    std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(n, left()));
    if (asked == 0) return 0;
    std::size_t got = _source->read(buffer, asked);
    _position += got;
    return got;
}

int limited_input::_read_char()
{
    if (left() == 0) return -1;
    int c = _source->read_char();
    if (c >= 0) ++_position;
    return c;
}

std::int64_t limited_input::size() const
{
    std::int64_t whole = _source->size();
    if (whole < 0) return _end == no_limit ? -1 : static_cast<std::int64_t>(_end);
    std::int64_t own = whole - static_cast<std::int64_t>(_offset);
    return _end == no_limit ? own : std::min<std::int64_t>(own, static_cast<std::int64_t>(_end));
}

bool limited_input::_seek(std::uint64_t position)
{
    if (_end != no_limit && position > _end) throw nio::exception("seek cannot go beyond end of stream");
    if (!_source->seek(position + _offset)) return false;
    _position = position;
    return true;
}

}  // namespace nio
