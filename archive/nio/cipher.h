#pragma once
// A cipher that changes bytes in place: block size 1 for stream ciphers, 16
// for AES in counter mode. Key material is wiped by the implementations.
#include <cstddef>

namespace nio {

class cipher {
public:
    virtual ~cipher() = default;
    virtual void begin(const char* key, std::size_t length) = 0;
    virtual void end() {}
    virtual void encrypt(char* bytes, std::size_t n) = 0;
    virtual void decrypt(char* bytes, std::size_t n) = 0;
};

}  // namespace nio
