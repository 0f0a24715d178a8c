#pragma once
// The history of an LZ decoder: matches are copied from here, and bytes that
// leave the history are written to the sink.
#include <cstdint>
#include <cstring>
#include <memory>

#include "basic/exception.h"
#include "nio/output.h"

namespace lz {

class output_window {
public:
    // Free bytes kept beyond every copy, so that copies may move whole words.
    static constexpr std::size_t slack = 16;

    // history: bytes that back references may reach; longest: the longest copy.
    output_window(nio::output& sink, std::size_t history, std::size_t longest);

    void add_char(unsigned char c)
    {
        if (_position == limit()) _compact();
        _bytes[_position++] = c;
        ++_total;
    }
    void copy(std::size_t distance_minus_1, std::size_t length)
    {
        if (distance_minus_1 >= _position || distance_minus_1 >= _history)
            throw basic::algorithm_exception("distance reaches before the start of the data");
        make_room(length);
        unsigned char* to = data() + _position;
        copy_match(to, to - distance_minus_1 - 1, length);
        _position += length;
        _total += length;
    }

    // Copies length bytes from from to to, from < to; may write up to slack
    // bytes past the end. Overlapping copies repeat the pattern.
    static void copy_match(unsigned char* to, const unsigned char* from, std::size_t length)
    {
        std::size_t distance = static_cast<std::size_t>(to - from);
        unsigned char* end = to + length;
        if (distance >= 8) {
            do {
                move8(to, from);
                to += 8, from += 8;
            } while (to < end);
        } else if (distance == 1) {
            std::memset(to, *from, length);
        } else {
            // Once a few bytes are repeated, the pattern also repeats at a
            // multiple of its period that is at least 8 bytes away.
            std::size_t period = distance * ((8 + distance - 1) / distance);
            std::size_t head = std::min(length, period - distance);
            for (std::size_t i = 0; i < head; ++i) to[i] = from[i];
            to += head;
            from = to - period;
            while (to < end) {
                move8(to, from);
                to += 8, from += 8;
            }
        }
    }

    // Direct access for decoders with copy loops of their own: the buffer,
    // the write position in it (everything before it is history or output
    // not yet passed on), and its size, of which slack bytes stay free.
    unsigned char* data() { return _bytes.get(); }
    std::size_t position() const { return _position; }
    std::size_t limit() const { return _size - slack; }
    std::size_t history() const { return _history; }
    void set_position(std::size_t position)  // after writing up to it
    {
        _total += position - _position;
        _position = position;
    }
    void make_room(std::size_t n)  // n at most the longest copy
    {
        if (limit() - _position < n) _compact();
    }

    void write_rest();  // writes the bytes not yet passed to the sink
    std::uint64_t total() const { return _total; }

private:
    static void move8(unsigned char* to, const unsigned char* from)
    {
        std::uint64_t word;
        std::memcpy(&word, from, sizeof word);
        std::memcpy(to, &word, sizeof word);
    }
    void _compact();

    nio::output& _sink;
    // Left uninitialised: a short stream touches only the pages it uses.
    std::unique_ptr<unsigned char[]> _bytes;
    std::size_t _size;
    std::size_t _history;
    std::size_t _position = 0;
    std::size_t _mark = 0;
    std::uint64_t _total = 0;
};

}  // namespace lz
