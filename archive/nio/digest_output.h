#pragma once
// Writes to its sink and passes the same bytes into a digest.
#include "nio/digest.h"
#include "nio/filter_output.h"

namespace nio {

class digest_output : public filter_output {
public:
    digest_output(output& sink, digest& d) : filter_output(sink), _digest(d) {}

    void begin() override { _digest.begin(); }
    void end() override { _digest.end(); }
    void set_key(const char* key, std::size_t n) { _digest.set_key(key, n); }
    void write(const char* bytes, std::size_t n) override
    {
        _sink->write(bytes, n);
        _digest.update(bytes, n);
        _position += n;
    }
    std::size_t digest_size() const { return _digest.digest_size(); }
    const unsigned char* digest_value() const { return _digest.digest_value(); }

private:
    digest& _digest;
};

}  // namespace nio
