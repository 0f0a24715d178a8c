#pragma once
// RC4: a keyed permutation of the 256 byte values stepped once per byte. The
// state runs on from call to call, so data may come in pieces; decrypting is
// encrypting.
#include <cstdint>

#include "nio/cipher.h"

namespace rc4 {

class cipher : public nio::cipher {
public:
    ~cipher() override;
    void begin(const char* key, std::size_t length) override;
    void encrypt(char* bytes, std::size_t n) override;
    void decrypt(char* bytes, std::size_t n) override { encrypt(bytes, n); }

private:
    std::uint8_t _state[256] = {};
    std::uint8_t _i = 0;
    std::uint8_t _j = 0;
};

}  // namespace rc4
