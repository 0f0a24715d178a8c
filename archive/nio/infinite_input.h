#pragma once
// Yields one fill byte without end.
#include <cstring>

#include "nio/input.h"

namespace nio {

class infinite_input : public input {
public:
    explicit infinite_input(char fill) : _fill(fill) {}
    std::size_t _read(char* buffer, std::size_t n) override
    {
        std::memset(buffer, _fill, n);
        _position += n;
        return n;
    }
    bool _seek(std::uint64_t position) override
    {
        _position = position;
        return true;
    }

private:
    char _fill;
};

}  // namespace nio
