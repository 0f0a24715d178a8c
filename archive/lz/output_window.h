#pragma once
// The history of an LZ decoder: matches are copied from here, and bytes that
// leave the history are written to the sink.
#include <cstdint>
#include <vector>

#include "basic/exception.h"
#include "nio/output.h"

namespace lz {

class output_window {
public:
    // history: bytes that back references may reach; longest: the longest copy.
    output_window(nio::output& sink, std::size_t history, std::size_t longest);

    void add_char(unsigned char c)
    {
        if (_position == _bytes.size()) _compact(1);
        _bytes[_position++] = c;
        ++_total;
    }
    void copy(std::size_t distance_minus_1, std::size_t length)
    {
        if (distance_minus_1 >= _total || distance_minus_1 >= _history)
            throw basic::algorithm_exception("distance reaches before the start of the data");
        if (_bytes.size() - _position < length) _compact(length);
        unsigned char* to = _bytes.data() + _position;
        const unsigned char* from = to - distance_minus_1 - 1;
        if (distance_minus_1 + 1 >= length) {
            std::copy(from, from + length, to);
        } else {
            for (std::size_t i = 0; i < length; ++i) to[i] = from[i];  // overlapping: repeats the pattern
        }
        _position += length;
        _total += length;
    }
    void write_rest();  // writes the bytes not yet passed to the sink
    std::uint64_t total() const { return _total; }

private:
    void _compact(std::size_t room);

    nio::output& _sink;
    std::vector<unsigned char> _bytes;
    std::size_t _history;
    std::size_t _position = 0;
    std::size_t _mark = 0;
    std::uint64_t _total = 0;
};

}  // namespace lz
