#pragma once
// AES with a 128-bit block and 128-, 192- or 256-bit keys, table driven. The
// buffer is treated as independent 16-byte blocks (electronic code book);
// counter mode is built on top of encrypt_block.
#include <cstdint>

#include "nio/cipher.h"

namespace rijndael {

class cipher : public nio::cipher {
public:
    cipher();
    ~cipher() override;
    cipher(const cipher&) = delete;
    cipher& operator=(const cipher&) = delete;

    void begin(const char* key, std::size_t length) override;
    void encrypt(char* bytes, std::size_t n) override;
    void decrypt(char* bytes, std::size_t n) override;
    void encrypt_block(const unsigned char* in, unsigned char* out) const;
    void decrypt_block(const unsigned char* in, unsigned char* out) const;

private:
    static constexpr int max_rounds = 14;
    void wipe();

    int _key_words = 0;
    int _rounds = 0;
    std::uint32_t _encrypt_keys[4 * (max_rounds + 1)] = {};
    std::uint32_t _decrypt_keys[4 * (max_rounds + 1)] = {};
};

}  // namespace rijndael
