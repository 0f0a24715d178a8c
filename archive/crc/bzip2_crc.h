#pragma once
// CRC-32 of bzip2: polynomial 0x04C11DB7 most significant bit first, initial
// value all ones, final value inverted.
#include "nio/digest.h"

namespace crc {

class bzip2_digest : public nio::digest {
public:
    void begin() override;
    void end() override;
    void update(const char* bytes, std::size_t n) override;
    std::size_t digest_size() const override { return 4; }
    const unsigned char* digest_value() const override { return _value; }
    std::uint32_t value() const { return _result; }
    static const std::uint32_t* table();

private:
    std::uint32_t _register = 0xFFFFFFFFu;
    std::uint32_t _result = 0;
    unsigned char _value[4] = {};
    bool _ended = false;
};

}  // namespace crc
