#pragma once
// A window of a source: ends after a given number of bytes.
#include "nio/direct_input.h"

namespace nio {

class limited_input : public direct_input {
public:
    static constexpr std::uint64_t no_limit = ~std::uint64_t(0);

    limited_input(input& source, std::uint64_t limit, std::uint64_t offset = 0)
        : direct_input(source), _offset(offset), _limit(limit)
    {
    }

    void begin() override;
    std::size_t _read(char* buffer, std::size_t n) override;
    int _read_char() override;
    std::int64_t size() const override;
    bool _seek(std::uint64_t position) override;

private:
    std::uint64_t left() const { return _end > _position ? _end - _position : 0; }

    std::uint64_t _offset;
    std::uint64_t _limit;
    std::uint64_t _end = no_limit;
};

}  // namespace nio
