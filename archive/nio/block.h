#pragma once
// A fixed-size memory channel with one cursor for reading and writing.
#include <vector>

#include "nio/channel.h"

namespace nio {

class block : public channel {
public:
    explicit block(std::size_t size = 0) : _bytes(size) {}
    block(const char* bytes, std::size_t n) : _bytes(bytes, bytes + n) {}

    std::size_t _read(char* buffer, std::size_t n) override;
    int _read_char() override;
    void write(const char* bytes, std::size_t n) override;
    bool _seek(std::uint64_t position) override;
    std::int64_t size() const override { return static_cast<std::int64_t>(_bytes.size()); }
    bool resize(std::uint64_t length) override;
    const std::vector<char>& bytes() const { return _bytes; }

private:
    std::vector<char> _bytes;
};

}  // namespace nio
