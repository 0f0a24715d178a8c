#pragma once
// CRC-32 of zip: polynomial 0x04C11DB7 bit-reflected, initial and final value
// all ones. The running value lives in each digest (or is passed in by the
// caller), never in shared state.
#include "nio/digest.h"

namespace crc {

// Continues crc (the finished value of the bytes before; 0 to start) over n bytes.
std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::size_t n);

// The 256-entry table, also used by the traditional zip cipher's key updates.
const std::uint32_t* crc32_table();

class zip_digest : public nio::digest {
public:
    void begin() override;
    void end() override;
    void update(const char* bytes, std::size_t n) override;
    std::size_t digest_size() const override { return 4; }
    const unsigned char* digest_value() const override { return _value; }
    std::uint32_t value() const { return _result; }

private:
    std::uint32_t _register = 0xFFFFFFFFu;
    std::uint32_t _result = 0;
    unsigned char _value[4] = {};
    bool _ended = false;
};

}  // namespace crc
