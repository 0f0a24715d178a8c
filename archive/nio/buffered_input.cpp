#include "nio/buffered_input.h"

#include <cstring>

namespace nio {

buffered_input::buffered_input(input& source, std::size_t capacity)
    : direct_input(source), _buffer(capacity)
{
    _base = source.tell();
}

void buffered_input::begin()
{
    _fill = _index = 0;
    _base = _source->tell();
}

void buffered_input::end()
{
    if (_index < _fill) {
        try {
            _source->unread(_buffer.data() + _index, _fill - _index);
        } catch (...) {
        }
    }
    _base += _index;
    _fill = _index = 0;
}

void buffered_input::refill()
{
    std::size_t left = _fill - _index;
    std::memmove(_buffer.data(), _buffer.data() + _index, left);
    _base += _index;
    _index = 0;
    _fill = left + _source->read(_buffer.data() + left, _buffer.size() - left);
}

int buffered_input::refill_and_read_char()
{
    refill();
    if (_index < _fill) return static_cast<unsigned char>(_buffer[_index++]);
    return -1;
}

std::size_t buffered_input::_read(char* buffer, std::size_t n)
{
    if (n == 1) {
        int c = _read_char();
        if (c < 0) return 0;
        buffer[0] = static_cast<char>(c);
        return 1;
    }
    std::size_t got = std::min(n, _fill - _index);
    std::memcpy(buffer, _buffer.data() + _index, got);
    _index += got;
    std::size_t rest = n - got;
    if (rest == 0) return got;
    if (rest < _buffer.size() / 2) {
        refill();
        std::size_t more = std::min(rest, _fill - _index);
        std::memcpy(buffer + got, _buffer.data() + _index, more);
        _index += more;
        return got + more;
    }
    _base += _index;
    _fill = _index = 0;
    std::size_t direct = _source->read(buffer + got, rest);
    _base += direct;
    return got + direct;
}

bool buffered_input::_seek(std::uint64_t position)
{
    if (position == _tell()) return true;
    if (!_source->seek(position)) return false;
    _fill = _index = 0;
    _base = position;
    return true;
}

}  // namespace nio
