#pragma once
// Passes the bytes read from its source into a digest.
#include "nio/digest.h"
#include "nio/filter_input.h"

namespace nio {

class digest_input : public filter_input {
public:
    digest_input(input& source, digest& d) : filter_input(source), _digest(d) {}

    void begin() override { _digest.begin(); }
    void end() override { _digest.end(); }
    void set_key(const char* key, std::size_t n) { _digest.set_key(key, n); }
    std::size_t _read(char* buffer, std::size_t n) override
    {
        std::size_t got = _source->read(buffer, n);
        _digest.update(buffer, got);
        _position += got;
        return got;
    }
    std::size_t digest_size() const { return _digest.digest_size(); }
    const unsigned char* digest_value() const { return _digest.digest_value(); }

private:
    digest& _digest;
};

}  // namespace nio
