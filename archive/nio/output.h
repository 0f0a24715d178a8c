#pragma once
// The library's byte output: write() always writes all bytes or throws.
#include <cstddef>
#include <cstdint>

namespace nio {

class output {
public:
    virtual ~output() = default;

    virtual void begin() {}
    virtual void end() {}
    virtual void finish() {}
    virtual void abandon() {}
    virtual void write(const char* bytes, std::size_t n) = 0;
    virtual void write_char(char c) { write(&c, 1); }
    virtual void flush() {}
    virtual void flush_through() { flush(); }
    virtual std::uint64_t tell() const { return _position; }
    virtual bool seek(std::uint64_t) { return false; }
    virtual std::int64_t size() const { return static_cast<std::int64_t>(_position); }
    virtual bool resize(std::uint64_t) { return false; }

protected:
    std::uint64_t _position = 0;  // bytes written
};

}  // namespace nio
