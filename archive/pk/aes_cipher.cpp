/*
 * Makes a key stream by encrypting a counter block and XORs it over the data, so begin must load
 * the key before encrypt runs.
 */
#include "pk/aes_cipher.h"

#include "sha/digest.h"

namespace pk {

aes_cipher::~aes_cipher()
{
    sha::wipe_memory(_stream, sizeof _stream);
}

void aes_cipher::begin(const char* key, std::size_t length)
{
    _position = 16;
    for (unsigned char& b : _counter) b = 0;
    _aes.begin(key, length);
}

void aes_cipher::next_block()
{
    // A byte that wraps to 0 carries into the next: 255, 0 becomes 0, 1.
    for (int i = 0; i < 8 && ++_counter[i] == 0; ++i) {
    }
    _aes.encrypt_block(_counter, _stream);
    _position = 0;
}

void aes_cipher::encrypt(char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (_position == 16) next_block();
        bytes[i] = static_cast<char>(bytes[i] ^ _stream[_position++]);
    }
}

}  // namespace pk
