#pragma once
// Reads across a sequence of sources: when one runs dry, next() attaches the
// following one (or none, which ends the input).
#include "nio/filter_input.h"

namespace nio {

class multi_input : public filter_input {
public:
    std::size_t _read(char* buffer, std::size_t n) override
    {
        std::size_t got = 0;
        while (got < n && _source) {
            got += _source->read(buffer + got, n - got);
            if (got < n) {
                _source = nullptr;
                next();
            }
        }
        _position += got;
        return got;
    }

protected:
    virtual void next() = 0;  // attaches the following source, or leaves none
};

}  // namespace nio
