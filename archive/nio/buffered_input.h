#pragma once
// Reads its source in large pieces; gives unconsumed bytes back when ended so
// that the source's position is exact afterwards.
#include <vector>

#include "nio/direct_input.h"

namespace nio {

class buffered_input : public direct_input {
public:
    buffered_input(input& source, std::size_t capacity);

    void begin() override;
    void end() override;
    std::size_t _read(char* buffer, std::size_t n) override;
    int _read_char() override
    {
        if (_index < _fill) return static_cast<unsigned char>(_buffer[_index++]);
        return refill_and_read_char();
    }
    std::uint64_t _tell() const override { return _base + _index; }
    bool _seek(std::uint64_t position) override;

private:
    int refill_and_read_char();
    void refill();

    std::vector<char> _buffer;
    std::size_t _fill = 0;
    std::size_t _index = 0;
    std::uint64_t _base = 0;  // source position of the buffer's first byte
};

}  // namespace nio
