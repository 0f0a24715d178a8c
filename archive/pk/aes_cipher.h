#pragma once
// AES in the counter mode of AES zip entries: a 64-bit little-endian counter
// in the first 8 bytes of the block, incremented before each key-stream block,
// so the first block encrypts counter 1. Encrypting and decrypting are the
// same XOR with the key stream; the position carries over between calls.
#include "rijndael/cipher.h"

namespace pk {

class aes_cipher : public nio::cipher {
public:
    ~aes_cipher() override;
    void begin(const char* key, std::size_t length) override;
    void encrypt(char* bytes, std::size_t n) override;
    void decrypt(char* bytes, std::size_t n) override { encrypt(bytes, n); }

private:
    void next_block();

    rijndael::cipher _aes;
    unsigned char _counter[16] = {};
    unsigned char _stream[16] = {};
    unsigned _position = 16;  // 16: the key-stream block is used up
};

}  // namespace pk
