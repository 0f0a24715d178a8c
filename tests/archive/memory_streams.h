/*
 * Both streams work on memory: one appends writes to a vector, the other serves a string it owns.
 * Each advances the inherited _position itself, and tests may inspect the public data member
 * directly.
 */
#pragma once
// Growable in-memory streams for the tests.
#include <cstring>
#include <string>
#include <vector>

#include "nio/input.h"
#include "nio/output.h"

namespace archive_test {

class vector_output : public nio::output {
public:
    void write(const char* bytes, std::size_t n) override
    {
        data.insert(data.end(), bytes, bytes + n);
        _position += n;
    }
    std::string text() const { return std::string(data.begin(), data.end()); }
    std::vector<char> data;
};

class string_input : public nio::input {
public:
    explicit string_input(std::string bytes) : data(std::move(bytes)) {}
    std::size_t _read(char* buffer, std::size_t n) override
    {
        // The subtraction is unsigned, so it relies on _position staying within data.size(), which
        // _seek preserves by refusing larger positions.
        std::size_t got = std::min<std::size_t>(n, data.size() - _position);
        std::memcpy(buffer, data.data() + _position, got);
        _position += got;
        return got;
    }
    bool _seek(std::uint64_t position) override
    {
        if (position > data.size()) return false;
        _position = position;
        return true;
    }
    std::int64_t size() const override { return static_cast<std::int64_t>(data.size()); }
    std::string data;
};

}  // namespace archive_test
