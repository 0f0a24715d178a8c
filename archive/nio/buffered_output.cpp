#include "nio/buffered_output.h"

#include <algorithm>
#include <cstring>

namespace nio {

buffered_output::buffered_output(output& sink, std::size_t capacity)
    : filter_output(sink), _buffer(capacity)
{
    _base = sink.tell();
}

void buffered_output::begin()
{
    _fill = 0;
    _base = _sink->tell();
}

void buffered_output::write(const char* bytes, std::size_t n)
{
    if (n == 0) return;
    if (n == 1) return write_char(bytes[0]);
    if (n < _buffer.size()) {
        if (_buffer.size() - _fill < n) flush();
        std::memcpy(_buffer.data() + _fill, bytes, n);
        _fill += n;
        return;
    }
    flush();
    _sink->write(bytes, n);
    _base += n;
}

void buffered_output::flush()
{
    if (_fill == 0) return;
    std::size_t n = _fill;
    _fill = 0;  // a failing sink must not see the same bytes twice
    _sink->write(_buffer.data(), n);
    _base += n;
}

bool buffered_output::seek(std::uint64_t position)
{
    flush();
    if (!_sink->seek(position)) return false;
    _base = position;
    return true;
}

std::int64_t buffered_output::size() const
{
    return std::max<std::int64_t>(_sink->size(), static_cast<std::int64_t>(tell()));
}

bool buffered_output::resize(std::uint64_t length)
{
    if (!_sink->resize(length)) return false;
    if (_base + _fill > length) _fill = length > _base ? length - _base : 0;
    _base = _sink->tell();
    return true;
}

}  // namespace nio
