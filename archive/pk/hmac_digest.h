#pragma once
// HMAC with SHA-1. Key bytes may come in several pieces; the first data byte
// ends the key. After end() the object is begun and keyed again before reuse.
#include "sha/digest.h"

namespace pk {

class hmac_digest : public nio::digest {
public:
    hmac_digest() { begin(); }
    ~hmac_digest() override;
    hmac_digest(const hmac_digest&) = default;
    hmac_digest& operator=(const hmac_digest&) = default;

    void set_key(const char* key, std::size_t n) override;
    void begin() override;
    void end() override;
    void update(const char* bytes, std::size_t n) override;
    std::size_t digest_size() const override { return 20; }
    const unsigned char* digest_value() const override { return _value; }

private:
    static constexpr std::size_t data_mode = ~std::size_t(0);
    void enter_data_mode();

    sha::digest _inner;
    unsigned char _key[64] = {};
    std::size_t _key_length = 0;  // data_mode once data has started
    unsigned char _value[20] = {};
};

}  // namespace pk
