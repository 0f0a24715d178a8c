#pragma once
// SHA-1. The chaining state and the buffered block are wiped when the value
// has been produced, since they may hold key material (HMAC, key derivation).
#include <cstdint>

#include "nio/digest.h"

namespace sha {

class digest : public nio::digest {
public:
    digest() { begin(); }
    ~digest() override;
    digest(const digest&) = default;
    digest& operator=(const digest&) = default;

    void begin() override;
    void end() override;
    void update(const char* bytes, std::size_t n) override;
    std::size_t digest_size() const override { return 20; }
    const unsigned char* digest_value() const override { return _value; }

private:
    void compress(const unsigned char* block);
    void wipe();

    std::uint32_t _h[5] = {};
    std::uint64_t _bits = 0;
    unsigned char _block[64] = {};
    unsigned char _value[20] = {};
};

// Overwrites memory in a way the optimiser may not drop.
void wipe_memory(void* memory, std::size_t n);

}  // namespace sha
