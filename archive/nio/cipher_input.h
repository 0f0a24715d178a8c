#pragma once
// Decrypts the bytes read from its source in place. A counter-mode cipher
// passes "decrypt" as its own inverse, encrypt.
#include "nio/cipher.h"
#include "nio/filter_input.h"

namespace nio {

class cipher_input : public filter_input {
public:
    cipher_input(input& source, cipher& c, bool decrypt_with_encrypt = false)
        : filter_input(source), _cipher(c), _use_encrypt(decrypt_with_encrypt)
    {
    }

    void begin(const char* key, std::size_t length) { _cipher.begin(key, length); }
    void end() override { _cipher.end(); }
    std::size_t _read(char* buffer, std::size_t n) override
    {
        std::size_t got = _source->read(buffer, n);
        if (_use_encrypt) {
            _cipher.encrypt(buffer, got);
        } else {
            _cipher.decrypt(buffer, got);
        }
        _position += got;
        return got;
    }
    std::uint64_t _tell() const override { return _source->tell(); }

private:
    cipher& _cipher;
    bool _use_encrypt;
};

}  // namespace nio
