#pragma once
// A growable array that owns its elements, or wraps memory owned elsewhere
// (a "static" buffer, which must not be resized or assigned).
#include <algorithm>
#include <cstddef>
#include <memory>

#include "basic/exception.h"

namespace basic {

template <class T>
class buffer {
public:
    buffer() = default;
    explicit buffer(std::size_t n) { reset(n); }
    buffer(T* data, std::size_t n) : _data(data), _count(n), _owned(false) {}  // wraps, does not own
    buffer(const buffer& other) { copy_from(other); }
    buffer& operator=(const buffer& other)
    {
        if (!_owned) throw exception("cannot assign to a static buffer");
        if (this != &other) {
            buffer copy(other);
            swap(copy);
        }
        return *this;
    }
    ~buffer() { release(); }

    T* data() { return _data; }
    const T* data() const { return _data; }
    std::size_t size() const { return _count; }
    T& operator[](std::size_t i) { return _data[i]; }
    const T& operator[](std::size_t i) const { return _data[i]; }

    // Room for n elements; the contents are not kept (unless the count is already n).
    void reset(std::size_t n)
    {
        if (!_owned) throw exception("cannot resize a static buffer");
        if (n == _count) return;
        release();
        if (n) _data = new T[n]();
        _count = n;
    }

    // Room for n elements keeping the first min(old, n).
    void resize(std::size_t n)
    {
        if (!_owned) throw exception("cannot resize a static buffer");
        if (n == _count) return;
        T* fresh = n ? new T[n]() : nullptr;
        std::copy(_data, _data + std::min(n, _count), fresh);
        release();
        _data = fresh;
        _count = n;
    }

    void swap(buffer& other)
    {
        std::swap(_data, other._data);
        std::swap(_count, other._count);
        std::swap(_owned, other._owned);
    }

private:
    void copy_from(const buffer& other)
    {
        if (other._count) {
            _data = new T[other._count];
            std::copy(other._data, other._data + other._count, _data);
        }
        _count = other._count;
    }
    void release()
    {
        if (_owned) delete[] _data;
        _data = nullptr;
        _count = 0;
    }

    T* _data = nullptr;
    std::size_t _count = 0;
    bool _owned = true;
};

}  // namespace basic
