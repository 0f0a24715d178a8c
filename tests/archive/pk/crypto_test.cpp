/*
 * Checks the hashing, key derivation and cipher classes against known answers, and against
 * themselves when the same bytes arrive in pieces. The helpers run one whole computation per call
 * and return a string, so a test can compare its piecewise run with a one-call result. The ciphers
 * change their buffer in place, which is why the tests copy the plain text first and later compare
 * with the untouched original. Where a cipher or digest is started with begin, that call comes
 * before the data, and a second begin takes a stream cipher back to its starting position.
 */
#include <gtest/gtest.h>

#include <string>

#include "basic/exception.h"
#include "pk/aes_cipher.h"
#include "pk/cipher.h"
#include "pk/hmac_digest.h"
#include "pk/make_keys.h"
#include "rc4/cipher.h"
#include "rijndael/cipher.h"
#include "sha/digest.h"

namespace {

// Takes unsigned bytes because a negative char would index before the digit table. The high half
// comes first: 0xa9 gives index 10, then 9, so "a9".
std::string hex(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += digits[bytes[i] >> 4], s += digits[bytes[i] & 15];
    return s;
}

std::string hex(const std::string& bytes)
{
    return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The test i + 1 < size drops an unpaired last digit and also copes with empty text, where size -
// 1 would wrap around.
std::string unhex(const std::string& text)
{
    std::string s;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) s += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return s;
}

std::string sha1(const std::string& data)
{
    sha::digest d;
    d.begin();
    d.update(data.data(), data.size());
    d.end();
    return hex(d.digest_value(), 20);
}

// The whole key must go in before the first update, since the digest refuses key input once data
// has begun.
std::string hmac(const std::string& key, const std::string& data)
{
    pk::hmac_digest d;
    d.set_key(key.data(), key.size());
    d.update(data.data(), data.size());
    d.end();
    return hex(d.digest_value(), 20);
}

// The block is taken by value, so the caller's string stays as it was. Its length must be a
// multiple of 16 or encrypt throws.
std::string rijndael_encrypt(const std::string& key, std::string block)
{
    rijndael::cipher aes;
    aes.begin(key.data(), key.size());
    aes.encrypt(block.data(), block.size());
    return block;
}

}  // namespace

TEST(ArchiveCrypto, Sha1PublishedVectors)
{
    // The third message is 56 bytes long, so the padding byte and the 8-byte length no longer fit
    // in its 64-byte block and a second one is needed.
    struct {
        std::string message, digest;
    } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        // Cuts the million-byte message down to something readable in a failure report.
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(sha1(c.message), c.digest);
    }
}

TEST(ArchiveCrypto, Sha1InPiecesEqualsInOneCall)
{
    std::string message(200, 'q');
    sha::digest d;
    d.begin();
    // Seven does not divide the 64-byte block, so pieces straddle block ends: the tenth covers
    // bytes 63 to 69. The last piece has only 4 bytes, as 200 is 28 * 7 + 4.
    for (std::size_t at = 0; at < message.size(); at += 7) d.update(message.data() + at, std::min<std::size_t>(7, message.size() - at));
    d.end();
    EXPECT_EQ(hex(d.digest_value(), 20), sha1(message));
}

TEST(ArchiveCrypto, HmacSha1PublishedVectors)
{
    // The 80-byte keys exceed SHA-1's 64-byte block, so they take the path that hashes the key
    // first.
    struct {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(hmac(c.key, c.data), c.mac);
    }
}

TEST(ArchiveCrypto, HmacKeyMayComeInPiecesAndLongKeysAreHashed)
{
    std::string key(100, 'k');
    // Gives 100 different byte values, so a lost or misplaced piece of the key changes the result.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(i * 7);
    // There is no begin call here: a newly constructed digest has to accept data at once.
    sha::digest d;
    d.update(key.data(), key.size());
    d.end();
    std::string hashed(reinterpret_cast<const char*>(d.digest_value()), 20);
    EXPECT_EQ(hmac(key, "data"), hmac(hashed, "data"));

    // The splits put the end of the first piece at nothing, inside the 64-byte block, exactly at
    // its end, and beyond it, where the key is already too long before the second call.
    for (std::size_t split : {0, 30, 64, 70}) {
        SCOPED_TRACE(split);
        pk::hmac_digest two;
        two.set_key(key.data(), split);
        two.set_key(key.data() + split, key.size() - split);
        two.update("data", 4);
        two.end();
        EXPECT_EQ(hex(two.digest_value(), 20), hmac(key, "data"));
    }

    // A key piece after data must throw, because the inner hash has already started from the key
    // as it stood.
    pk::hmac_digest late;
    late.set_key("k", 1);
    late.update("x", 1);
    try {
        late.set_key("k", 1);
        FAIL();
    } catch (const basic::algorithm_exception& e) {
        EXPECT_STREQ(e.what(), "HMAC key input attempted in data mode");
    }
}

TEST(ArchiveCrypto, Pbkdf2PublishedVectors)
{
    struct {
        std::string passphrase, salt;
        unsigned iterations;
        std::string derived;
    } cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, "3dd9f6e373395ee4ea7f7ca2e34d7c5ec6114032301f108abc"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passphrase);
        // The expected text sets how much is derived. Its 50 digits in the fourth case ask for 25
        // bytes, which takes a second 20-byte SHA-1 output, while the last case stops at 16,
        // inside the first.
        std::string out(c.derived.size() / 2, '\0');
        pk::pbkdf2_sha1(c.passphrase, c.salt, c.iterations, out.data(), out.size());
        EXPECT_EQ(hex(out), c.derived);
    }
}

TEST(ArchiveCrypto, MakeKeysSplitsOneDerivedStreamWithAThousandIterations)
{
    // The 66 bytes are 32 + 32 + 2. The second buffer starts at byte 32, in the middle of a
    // 20-byte SHA-1 output, so the buffers must be cut from one continuous stream and not derived
    // one by one.
    std::string derived(66, '\0');
    pk::pbkdf2_sha1("secret", "12345678", 1000, derived.data(), derived.size());
    basic::buffer<char> first(32), second(32), third(2);
    pk::make_keys("secret", "12345678", first, second, third);
    EXPECT_EQ(std::string(first.data(), 32), derived.substr(0, 32));
    EXPECT_EQ(std::string(second.data(), 32), derived.substr(32, 32));
    EXPECT_EQ(std::string(third.data(), 2), derived.substr(64, 2));
}

TEST(ArchiveCrypto, AesPublishedVectors)
{
    std::string plain = unhex("00112233445566778899aabbccddeeff");
    struct {
        std::string key, cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string key = unhex(c.key);
        // The last vector has its own plain text; it is recognised by a 128-bit key, 32 hex
        // digits, that starts with '2'.
        std::string input = c.key.size() == 32 && c.key[0] == '2' ? unhex("3243f6a8885a308d313198a2e0370734") : plain;
        // Two equal blocks must give two equal results, which shows that no block depends on the
        // one before it.
        std::string two_blocks = input + input;
        rijndael::cipher aes;
        aes.begin(key.data(), key.size());
        aes.encrypt(two_blocks.data(), two_blocks.size());
        EXPECT_EQ(hex(two_blocks), c.cipher + c.cipher);
        aes.decrypt(two_blocks.data(), two_blocks.size());
        EXPECT_EQ(two_blocks, input + input);
    }
}

TEST(ArchiveCrypto, AesKeyAndBlockSizes)
{
    std::string key17 = unhex("000102030405060708090a0b0c0d0e0fff");
    std::string block(16, '\x11');
    // A 17-byte key is accepted and gives the same result as its first 16 bytes.
    EXPECT_EQ(rijndael_encrypt(key17, block), rijndael_encrypt(key17.substr(0, 16), block));
    for (std::size_t length : {0, 12, 20, 36, 40}) {
        SCOPED_TRACE(length);
        rijndael::cipher aes;
        std::string key(length, 'k');
        try {
            aes.begin(key.data(), key.size());
            FAIL();
        } catch (const basic::algorithm_exception& e) {
            EXPECT_STREQ(e.what(), "rijndael key size must be 128, 192 or 256 bits");
        }
    }
    rijndael::cipher aes;
    aes.begin(key17.data(), 16);
    std::string odd(17, 'x');
    try {
        aes.encrypt(odd.data(), odd.size());
        FAIL();
    } catch (const basic::algorithm_exception& e) {
        EXPECT_STREQ(e.what(), "rijndael must have a multiple of block size");
    }
    // The length is checked before any block is encrypted, so a refused buffer comes back
    // unchanged.
    EXPECT_EQ(odd, std::string(17, 'x'));
}

TEST(ArchiveCrypto, CounterModeCountsLittleEndianFromOne)
{
    std::string key = unhex("000102030405060708090a0b0c0d0e0f1011121314151617");
    // Encrypting zeros leaves the key stream itself in the buffer. It takes 256 blocks for the
    // counter to outgrow its first byte.
    std::string stream(256 * 16, '\0');
    pk::aes_cipher ctr;
    ctr.begin(key.data(), key.size());
    ctr.encrypt(stream.data(), 5);  // the position carries over between calls
    ctr.encrypt(stream.data() + 5, stream.size() - 5);
    // These are the counter blocks for 1 and 256, low byte first. Counting starts at one, so the
    // block at index 255 uses 256, stored as 00 01.
    std::string one(16, '\0'), two_fifty_six(16, '\0');
    one[0] = 1;
    two_fifty_six[1] = 1;
    EXPECT_EQ(stream.substr(0, 16), rijndael_encrypt(key, one));
    EXPECT_EQ(stream.substr(255 * 16, 16), rijndael_encrypt(key, two_fifty_six));

    std::string text = "counter mode is its own inverse";
    std::string copy = text;
    ctr.begin(key.data(), key.size());
    ctr.encrypt(copy.data(), copy.size());
    // Without this begin, decryption would go on from byte 31 of the key stream and give other
    // text.
    ctr.begin(key.data(), key.size());
    ctr.decrypt(copy.data(), copy.size());
    EXPECT_EQ(copy, text);
}

TEST(ArchiveCrypto, TraditionalCipherRoundTripsInPieces)
{
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 31);
    std::string whole = text;
    pk::cipher encrypt;
    encrypt.begin("secret", 6);
    encrypt.encrypt(whole.data(), whole.size());
    // A cipher that changed nothing would still pass the round trip below.
    EXPECT_NE(whole, text);

    std::string pieces = text;
    pk::cipher piecewise;
    piecewise.begin("secret", 6);
    // The last piece is 12 bytes, as 1000 is 76 * 13 + 12.
    for (std::size_t at = 0; at < pieces.size(); at += 13) piecewise.encrypt(pieces.data() + at, std::min<std::size_t>(13, pieces.size() - at));
    EXPECT_EQ(pieces, whole);

    pk::cipher decrypt;
    decrypt.begin("secret", 6);
    decrypt.decrypt(whole.data(), whole.size());
    EXPECT_EQ(whole, text);

    std::string empty_key = text;
    pk::cipher no_passphrase;
    no_passphrase.begin("", 0);
    no_passphrase.encrypt(empty_key.data(), empty_key.size());
    // An empty passphrase is a valid key, and begin must bring the used object back to the same
    // starting state.
    no_passphrase.begin("", 0);
    no_passphrase.decrypt(empty_key.data(), empty_key.size());
    EXPECT_EQ(empty_key, text);
}

// Published RC4 vectors (the 40-bit key is the first of RFC 6229's tables),
// each also fed in pieces of 1, 5 and the rest, and decrypted back.
TEST(ArchiveCrypto, Rc4PublishedVectors)
{
    const struct {
        std::string key, plain, cipher_hex;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
        {unhex("0102030405"), std::string(32, '\0'),
         "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        std::string whole = c.plain;
        rc4::cipher one;
        one.begin(c.key.data(), c.key.size());
        one.encrypt(whole.data(), whole.size());
        EXPECT_EQ(hex(whole), c.cipher_hex);

        std::string pieces = c.plain;
        rc4::cipher split;
        split.begin(c.key.data(), c.key.size());
        split.encrypt(pieces.data(), 1);
        split.encrypt(pieces.data() + 1, 4);
        // Every plain text needs at least 5 bytes, or this length would wrap around. "pedia" has
        // exactly 5, so its last piece is empty.
        split.encrypt(pieces.data() + 5, pieces.size() - 5);
        EXPECT_EQ(hex(pieces), c.cipher_hex);

        // Encrypting has moved the key stream on, so it must restart before the same object can
        // decrypt.
        split.begin(c.key.data(), c.key.size());
        split.decrypt(pieces.data(), pieces.size());
        EXPECT_EQ(pieces, c.plain);
    }
}
