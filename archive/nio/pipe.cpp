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
    _request_state = no_request;
    _data.reset();
    _space.set();
    input::_position = 0;
    output::_position = 0;
}

// Called by the producer when it is done, or by either side when it gives up;
// never while the producer is inside write(), so a claimed request is not
// being filled.
void pipe::end_claimed_request()
{
    int expected = claimed;
    _request_state.compare_exchange_strong(expected, served);
}

void pipe::finish()
{
    _finished.store(true, std::memory_order_release);
    end_claimed_request();
    _data.set();
    _space.set();
}

void pipe::abandon()
{
    _abandoned.store(true, std::memory_order_release);
    end_claimed_request();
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
        int state = _request_state.load();
        if (state == posted && _request_state.compare_exchange_strong(state, claimed)) {
            if (!move_ring_into_request()) continue;  // served from the ring alone
            state = claimed;
        }
        if (state == claimed) {
            serve_request(bytes, n);
            continue;
        }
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
        // Sequentially consistent with the reader's posting of a request: either
        // the reader sees these bytes, or the next check above sees its request.
        _write_index.store((w + part) & _mask);
        bytes += part;
        n -= part;
        output::_position += part;
    }
}

// Bytes that reached the ring before the writer saw the request come first.
// False when they fill the request on their own.
bool pipe::move_ring_into_request()
{
    std::size_t r = _read_index.load(std::memory_order_relaxed);
    std::size_t w = _write_index.load(std::memory_order_relaxed);
    while (r != w && _request_filled < _request_size) {
        std::size_t span = (w > r ? w : _buffer.size()) - r;
        std::size_t part = std::min(span, _request_size - _request_filled);
        std::memcpy(_request + _request_filled, _buffer.data() + r, part);
        _request_filled += part;
        r = (r + part) & _mask;
    }
    _read_index.store(r, std::memory_order_release);
    if (_request_filled < _request_size) return true;
    _request_state.store(served, std::memory_order_release);
    _data.set();
    return false;
}

void pipe::serve_request(const char*& bytes, std::size_t& n)
{
    std::size_t part = std::min(n, _request_size - _request_filled);
    std::memcpy(_request + _request_filled, bytes, part);
    _request_filled += part;
    bytes += part;
    n -= part;
    output::_position += part;
    if (_request_filled == _request_size) {
        _request_state.store(served, std::memory_order_release);
        _data.set();
    }
}

std::size_t pipe::receive_directly(char* buffer, std::size_t n)
{
    _request = buffer;
    _request_size = n;
    _request_filled = 0;
    _request_state.store(posted);
    _space.set();  // a writer waiting for room serves the request instead
    for (;;) {
        int state = _request_state.load(std::memory_order_acquire);
        if (state == served) break;
        // Bytes in the ring, or the end of the stream: take the request back
        // and read through the ring, unless the writer has claimed it already.
        bool ring_filled = _write_index.load() != _read_index.load(std::memory_order_relaxed);
        if (state == posted && (ring_filled || _finished.load(std::memory_order_acquire) || _abandoned.load(std::memory_order_acquire)) &&
            _request_state.compare_exchange_strong(state, no_request))
            return 0;
        _data.wait();
    }
    _request_state.store(no_request, std::memory_order_relaxed);
    return _request_filled;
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
            got += receive_directly(buffer + got, n - got);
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
