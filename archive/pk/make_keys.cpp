/*
 * Stretches a passphrase and salt into as many bytes as the three buffers hold together, then
 * deals them out. Each 20-byte block is the XOR of a chain of HMACs, each taken over the one
 * before.
 */
#include "pk/make_keys.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pk/hmac_digest.h"

namespace pk {

void pbkdf2_sha1(const std::string& passphrase, const std::string& salt, unsigned iterations, char* output, std::size_t length)
{
    hmac_digest keyed;
    keyed.set_key(passphrase.data(), passphrase.size());
    keyed.update(nullptr, 0);  // prepares the keyed state once; each U starts from a copy
    // Blocks count from 1; 45 bytes take three, with 5 used from the last.
    for (std::uint32_t block = 1; length > 0; ++block) {
        unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                  static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        // end wipes the key of the object it runs on, so it has to work on a copy for keyed to
        // stay usable.
        hmac_digest mac = keyed;
        mac.update(salt.data(), salt.size());
        mac.update(reinterpret_cast<const char*>(index), 4);
        mac.end();
        unsigned char u[20], t[20];
        std::memcpy(u, mac.digest_value(), 20);
        std::memcpy(t, u, 20);
        // The HMAC above is the first iteration, so 1000 iterations run this loop 999 times.
        for (unsigned i = 1; i < iterations; ++i) {
            hmac_digest next = keyed;
            next.update(reinterpret_cast<const char*>(u), 20);
            next.end();
            std::memcpy(u, next.digest_value(), 20);
            for (int j = 0; j < 20; ++j) t[j] ^= u[j];
        }
        std::size_t take = std::min<std::size_t>(length, 20);
        std::memcpy(output, t, take);
        output += take, length -= take;
        sha::wipe_memory(u, sizeof u);
        sha::wipe_memory(t, sizeof t);
    }
}

void make_keys(const std::string& passphrase, const std::string& salt, basic::buffer<char>& first, basic::buffer<char>& second,
               basic::buffer<char>& third)
{
    std::vector<char> derived(first.size() + second.size() + third.size());
    pbkdf2_sha1(passphrase, salt, key_iterations, derived.data(), derived.size());
    const char* at = derived.data();
    for (basic::buffer<char>* part : {&first, &second, &third}) {
        // An empty buffer takes nothing and leaves at where it was.
        if (part->size()) std::memcpy(part->data(), at, part->size());
        at += part->size();
    }
    sha::wipe_memory(derived.data(), derived.size());
}

}  // namespace pk
