#include "lz/output_window.h"

#include <cstring>

namespace lz {

output_window::output_window(nio::output& sink, std::size_t history, std::size_t longest)
    : _sink(sink), _bytes(history + longest + 65536), _history(history)
{
}

void output_window::_compact(std::size_t room)
{
    (void)room;  // the buffer holds the history plus the longest copy plus 64 KiB
    if (_position > _mark) _sink.write(reinterpret_cast<const char*>(_bytes.data() + _mark), _position - _mark);
    std::size_t keep = std::min(_history, _position);
    std::size_t drop = _position - keep;
    std::memmove(_bytes.data(), _bytes.data() + drop, keep);
    _position = keep;
    _mark = keep;
}

void output_window::write_rest()
{
    if (_position > _mark) _sink.write(reinterpret_cast<const char*>(_bytes.data() + _mark), _position - _mark);
    _mark = _position;
}

}  // namespace lz
