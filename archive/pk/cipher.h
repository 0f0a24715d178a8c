#pragma once
// The traditional zip stream cipher: three 32-bit keys stepped by every
// plain byte. The keys run on from call to call, so data may come in pieces.
#include <cstdint>

#include "nio/cipher.h"

namespace pk {

class cipher : public nio::cipher {
public:
    ~cipher() override;
    void begin(const char* passphrase, std::size_t length) override;
    void encrypt(char* bytes, std::size_t n) override;
    void decrypt(char* bytes, std::size_t n) override;

private:
    void update(unsigned char plain);
    unsigned char stream_byte() const;

    std::uint32_t _keys[3] = {};
};

}  // namespace pk
