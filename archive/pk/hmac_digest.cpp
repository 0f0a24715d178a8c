/*
 * Computes an HMAC in two phases told apart by _key_length, which counts key bytes until the first
 * update or end sets it to data_mode. enter_data_mode then starts the inner hash with the padded
 * key, and end hashes that result again under the outer pad.
 */
#include "pk/hmac_digest.h"

#include <cstring>

#include "basic/exception.h"

namespace pk {

hmac_digest::~hmac_digest()
{
    sha::wipe_memory(_key, sizeof _key);
}

void hmac_digest::begin()
{
    sha::wipe_memory(_key, sizeof _key);
    _key_length = 0;
}

void hmac_digest::set_key(const char* key, std::size_t n)
{
    if (_key_length == data_mode) throw basic::algorithm_exception("HMAC key input attempted in data mode");
    if (_key_length + n <= 64) {
        if (n) std::memcpy(_key + _key_length, key, n);
    } else {
        // A long key is hashed as it comes; the bytes kept so far go first.
        if (_key_length <= 64) {
            // Only the call that crosses 64 bytes starts this hash: with 40 bytes kept and 30
            // arriving, the 40 go in first.
            _inner.begin();
            _inner.update(reinterpret_cast<const char*>(_key), _key_length);
        }
        _inner.update(key, n);
    }
    _key_length += n;
}

void hmac_digest::enter_data_mode()
{
    if (_key_length > 64) {
        _inner.end();
        std::memset(_key, 0, sizeof _key);
        std::memcpy(_key, _inner.digest_value(), 20);
    } else {
        std::memset(_key + _key_length, 0, 64 - _key_length);
    }
    for (unsigned char& b : _key) b ^= 0x36;
    _inner.begin();
    _inner.update(reinterpret_cast<const char*>(_key), 64);
    _key_length = data_mode;
}

void hmac_digest::update(const char* bytes, std::size_t n)
{
    if (_key_length != data_mode) enter_data_mode();
    _inner.update(bytes, n);
}

void hmac_digest::end()
{
    if (_key_length != data_mode) enter_data_mode();
    _inner.end();
    // _key still holds the key XORed with 0x36, so this one step turns it into the key XORed with
    // 0x5C.
    for (unsigned char& b : _key) b ^= 0x36 ^ 0x5C;
    sha::digest outer;
    outer.update(reinterpret_cast<const char*>(_key), 64);
    outer.update(reinterpret_cast<const char*>(_inner.digest_value()), 20);
    outer.end();
    std::memcpy(_value, outer.digest_value(), 20);
    sha::wipe_memory(_key, sizeof _key);
}

}  // namespace pk
