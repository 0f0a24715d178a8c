/*
 * XORs the caller's buffer in place with a key stream drawn from a permutation. begin shuffles
 * that permutation with the key and must run again to start a new stream.
 */
#include "rc4/cipher.h"

#include <utility>

#include "sha/digest.h"

namespace rc4 {

cipher::~cipher()
{
    sha::wipe_memory(_state, sizeof _state);
}

// The key schedule; an empty key leaves the identity permutation.
void cipher::begin(const char* key, std::size_t length)
{
    for (int k = 0; k < 256; ++k)
        _state[k] = static_cast<std::uint8_t>(k);
    _i = _j = 0;
    // Also keeps the modulo below from dividing by zero.
    if (length == 0)
        return;
    std::uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // Shorter keys repeat, and the sum wraps modulo 256.
        j = static_cast<std::uint8_t>(j + _state[k] + static_cast<std::uint8_t>(key[static_cast<std::size_t>(k) % length]));
        std::swap(_state[k], _state[j]);
    }
}

void cipher::encrypt(char* bytes, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        _i = static_cast<std::uint8_t>(_i + 1);
        _j = static_cast<std::uint8_t>(_j + _state[_i]);
        std::swap(_state[_i], _state[_j]);
        const std::uint8_t stream = _state[static_cast<std::uint8_t>(_state[_i] + _state[_j])];
        bytes[k] = static_cast<char>(static_cast<std::uint8_t>(bytes[k]) ^ stream);
    }
}

}  // namespace rc4
