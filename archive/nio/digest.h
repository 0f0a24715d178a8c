#pragma once
// A digest over a byte stream; the value, most significant byte first, is
// read after end().
#include <cstddef>
#include <cstdint>

namespace nio {

class digest {
public:
    virtual ~digest() = default;
    virtual void set_key(const char*, std::size_t) {}
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void update(const char* bytes, std::size_t n) = 0;
    virtual std::size_t digest_size() const = 0;
    virtual const unsigned char* digest_value() const = 0;
};

}  // namespace nio
