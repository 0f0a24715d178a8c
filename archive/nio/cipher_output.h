#pragma once
// Encrypts a copy of every write on its way to the sink; the caller's bytes
// stay as they were.
#include <vector>

#include "nio/cipher.h"
#include "nio/filter_output.h"

namespace nio {

class cipher_output : public filter_output {
public:
    cipher_output(output& sink, cipher& c) : filter_output(sink), _cipher(c) {}

    void begin(const char* key, std::size_t length) { _cipher.begin(key, length); }
    void end() override { _cipher.end(); }
    void write(const char* bytes, std::size_t n) override
    {
        _copy.assign(bytes, bytes + n);
        _cipher.encrypt(_copy.data(), n);
        _sink->write(_copy.data(), n);
        _position += n;
    }
    std::uint64_t tell() const override { return _sink->tell(); }

private:
    cipher& _cipher;
    std::vector<char> _copy;
};

}  // namespace nio
