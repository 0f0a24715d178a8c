/*
 * XORs data with a key stream drawn from three chained keys. begin sets the keys and runs the
 * passphrase through update; encrypt and decrypt then take one stream byte per data byte and feed
 * the plain value back, so data must pass in order.
 */
#include "pk/cipher.h"

#include "crc/crc32.h"
#include "sha/digest.h"

namespace pk {

namespace {

std::uint32_t crc_step(std::uint32_t value, unsigned char b)
{
    // One table step of CRC-32, without the usual inversion before and after.
    return crc::crc32_table()[(value ^ b) & 0xFF] ^ (value >> 8);
}

}  // namespace

cipher::~cipher()
{
    sha::wipe_memory(_keys, sizeof _keys);
}

void cipher::begin(const char* passphrase, std::size_t length)
{
    _keys[0] = 0x12345678u, _keys[1] = 0x23456789u, _keys[2] = 0x34567890u;
    for (std::size_t i = 0; i < length; ++i) update(static_cast<unsigned char>(passphrase[i]));
}

void cipher::update(unsigned char plain)
{
    _keys[0] = crc_step(_keys[0], plain);
    _keys[1] = (_keys[1] + (_keys[0] & 0xFF)) * 134775813u + 1;
    _keys[2] = crc_step(_keys[2], static_cast<unsigned char>(_keys[1] >> 24));
}

unsigned char cipher::stream_byte() const
{
    std::uint32_t t = (_keys[2] & 0xFFFF) | 2;
    return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
}

void cipher::encrypt(char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char plain = static_cast<unsigned char>(bytes[i]);
        unsigned char k = stream_byte();
        // Must follow stream_byte, since it changes the keys that byte comes from.
        update(plain);
        bytes[i] = static_cast<char>(plain ^ k);
    }
}

void cipher::decrypt(char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char plain = static_cast<unsigned char>(bytes[i]) ^ stream_byte();
        update(plain);
        bytes[i] = static_cast<char>(plain);
    }
}

}  // namespace pk
