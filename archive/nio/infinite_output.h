#pragma once
// Discards everything; remembers the furthest position as its size.
#include <algorithm>

#include "nio/output.h"

namespace nio {

class infinite_output : public output {
public:
    void write(const char*, std::size_t n) override
    {
        _position += n;
        _largest = std::max(_largest, _position);
    }
    bool seek(std::uint64_t position) override
    {
        _position = position;
        _largest = std::max(_largest, _position);
        return true;
    }
    std::int64_t size() const override { return static_cast<std::int64_t>(_largest); }
    bool resize(std::uint64_t length) override
    {
        _largest = length;
        _position = std::min(_position, length);
        return true;
    }

private:
    std::uint64_t _largest = 0;
};

}  // namespace nio
