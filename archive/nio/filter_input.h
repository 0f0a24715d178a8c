#pragma once
// An input that takes its bytes from another input.
#include "nio/input.h"

namespace nio {

class filter_input : public input {
public:
    filter_input() = default;
    explicit filter_input(input& source) : _source(&source) {}

    virtual void attach(input& source) { _source = &source; }
    input* source() const { return _source; }

    std::size_t _read(char* buffer, std::size_t n) override
    {
        std::size_t got = _source->read(buffer, n);
        _position += got;
        return got;
    }

protected:
    input* _source = nullptr;
};

}  // namespace nio
