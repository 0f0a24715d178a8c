#pragma once
// Key derivation of AES zip entries: PBKDF2 with HMAC-SHA1 and 1000
// iterations. The buffers' lengths, set by the caller, decide how many bytes
// are derived; they are filled in order from one derived stream.
#include <string>

#include "basic/buffer.h"

namespace pk {

constexpr unsigned key_iterations = 1000;

void make_keys(const std::string& passphrase, const std::string& salt, basic::buffer<char>& first, basic::buffer<char>& second,
               basic::buffer<char>& third);

// PBKDF2-HMAC-SHA1 of any iteration count into output[0, length).
void pbkdf2_sha1(const std::string& passphrase, const std::string& salt, unsigned iterations, char* output, std::size_t length);

}  // namespace pk
