#include "nio/pipe.h"

#include <cstring>

#include "basic/exception.h"

namespace nio {

pipe::pipe(std::size_t capacity)
{
    if (capacity == 0 || (capacity & (capacity - 1)) != 0) throw basic::exception("pipe size must be a power of 2");
    _buffer.resize(capacity);
    _mask = capacity - 1;
    _space.set();
}

void pipe::begin()
{
    _read_index = 0;
    _write_index = 0;
    _finished = false;
    _abandoned = false;
    _data.reset();
    _space.set();
    input::_position = 0;
    output::_position = 0;
}

void pipe::finish()
{
    _finished.store(true, std::memory_order_release);
    _data.set();
    _space.set();
}

void pipe::abandon()
{
    _abandoned.store(true, std::memory_order_release);
    _space.set();
    _data.set();
}

std::size_t pipe::contiguous_free(std::size_t r, std::size_t w) const
{
    if (w < r) return r - w - 1;
    std::size_t n = _buffer.size() - w;
    return r == 0 ? n - 1 : n;
}

void pipe::write(const char* bytes, std::size_t n)
{
    while (n > 0) {
        if (_abandoned.load(std::memory_order_acquire) || _finished.load(std::memory_order_acquire))
            throw basic::cancel_exception("writing to abandoned pipe");
        std::size_t w = _write_index.load(std::memory_order_relaxed);
        std::size_t r = _read_index.load(std::memory_order_acquire);
        std::size_t room = contiguous_free(r, w);
        if (room == 0) {
            _data.set();
            _space.wait();
            continue;
        }
        std::size_t part = std::min(room, n);
        std::memcpy(_buffer.data() + w, bytes, part);
        _write_index.store((w + part) & _mask, std::memory_order_release);
        bytes += part;
        n -= part;
        output::_position += part;
    }
}

std::size_t pipe::_read(char* buffer, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        if (_abandoned.load(std::memory_order_acquire)) throw basic::cancel_exception("reading from abandoned pipe");
        std::size_t r = _read_index.load(std::memory_order_relaxed);
        std::size_t w = _write_index.load(std::memory_order_acquire);
        if (r == w) {
            if (_finished.load(std::memory_order_acquire)) {
                // The producer stores its last bytes before it finishes: look once more.
                if (_write_index.load(std::memory_order_acquire) == r) break;
                continue;
            }
            _space.set();
            _data.wait();
            continue;
        }
        std::size_t span = (w > r ? w : _buffer.size()) - r;
        std::size_t part = std::min(span, n - got);
        std::memcpy(buffer + got, _buffer.data() + r, part);
        _read_index.store((r + part) & _mask, std::memory_order_release);
        got += part;
    }
    input::_position += got;
    return got;
}

int pipe::_read_char()
{
    char c;
    return _read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
}

}  // namespace nio
