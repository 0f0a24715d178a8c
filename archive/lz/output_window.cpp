#include "lz/output_window.h"

namespace lz {

namespace {

// Output collected beyond the history before it is passed on: large pieces
// mean few writes to the sink and few moves of the history.
constexpr std::size_t pass_on_size = 262144;

}  // namespace

output_window::output_window(nio::output& sink, std::size_t history, std::size_t longest)
    : _sink(sink),
      _bytes(std::make_unique_for_overwrite<unsigned char[]>(history + longest + pass_on_size + slack)),
      _size(history + longest + pass_on_size + slack),
      _history(history)
{
}

void output_window::_compact()
{
    if (_position > _mark) _sink.write(reinterpret_cast<const char*>(data() + _mark), _position - _mark);
    std::size_t keep = std::min(_history, _position);
    std::size_t drop = _position - keep;
    std::memmove(data(), data() + drop, keep);
    _position = keep;
    _mark = keep;
}

void output_window::write_rest()
{
    if (_position > _mark) _sink.write(reinterpret_cast<const char*>(data() + _mark), _position - _mark);
    _mark = _position;
}

}  // namespace lz
