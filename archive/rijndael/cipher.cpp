/*
 * Encrypts and decrypts 16-byte blocks in place with AES, using lookup tables computed once and
 * shared by all ciphers. begin must come first: it expands the key into one schedule per
 * direction, which the block functions only read. Blocks are handled independently, with no
 * chaining between them.
 */
#include "rijndael/cipher.h"

#include "basic/exception.h"
#include "sha/digest.h"

namespace rijndael {

namespace {

// The constructor's order matters: multiply needs the exponent and logarithm tables, and the
// column tables need both S-boxes complete.
struct tables {
    unsigned char sbox[256];
    unsigned char inverse_sbox[256];
    std::uint32_t encrypt[256];  // MixColumns of one S-box byte; rotated for the other rows
    std::uint32_t decrypt[256];  // InvMixColumns of one inverse S-box byte
    unsigned char exponent[256];
    unsigned char logarithm[256];
    std::uint32_t round_constants[30];

    tables()
    {
        // Powers of the generator 3 give exponent and logarithm tables over GF(2^8).
        unsigned x = 1;
        for (int i = 0; i < 255; ++i) {
            exponent[i] = static_cast<unsigned char>(x);
            logarithm[x] = static_cast<unsigned char>(i);
            // Multiplies x by 3 as x plus 2x, with 0x11B reducing the result to 8 bits: 0x80
            // becomes 0x9B.
            x ^= (x << 1) ^ ((x & 0x80) ? 0x11B : 0);
        }
        // Needed for the inverse of 1, whose logarithm 0 leads to index 255.
        exponent[255] = exponent[0];
        // Zero has no logarithm; this is a filler, and users of the table test for zero first.
        logarithm[0] = 0;
        for (int b = 0; b < 256; ++b) {
            unsigned inverse = b ? exponent[255 - logarithm[b]] : 0;
            unsigned s = inverse;
            // XORs the inverse with itself rotated left by 1 to 4 bits. For b = 1 the inverse is
            // 1, the sum 0x1F, and with 0x63 the S-box entry is 0x7C.
            for (int shift = 1; shift <= 4; ++shift) s ^= ((inverse << shift) | (inverse >> (8 - shift))) & 0xFF;
            s ^= 0x63;
            sbox[b] = static_cast<unsigned char>(s);
            inverse_sbox[s] = static_cast<unsigned char>(b);
        }
        for (int b = 0; b < 256; ++b) {
            unsigned s = sbox[b], i = inverse_sbox[b];
            // The bytes from the top are 2s, s, s and 3s, so entry 1, with s = 0x7C, is
            // 0xF87C7C84.
            encrypt[b] = std::uint32_t(multiply(s, 2)) << 24 | s << 16 | s << 8 | multiply(s, 3);
            decrypt[b] = std::uint32_t(multiply(i, 14)) << 24 | std::uint32_t(multiply(i, 9)) << 16 | std::uint32_t(multiply(i, 13)) << 8 |
                         multiply(i, 11);
        }
        unsigned r = 1;
        // Successive doublings in the top byte: 1, 2, 4 up to 0x80, then 0x1B and 0x36. The
        // longest use, by a 128-bit key, takes ten of them.
        for (std::uint32_t& c : round_constants) {
            c = std::uint32_t(r) << 24;
            r = ((r << 1) ^ ((r & 0x80) ? 0x1B : 0)) & 0xFF;
        }
    }

    unsigned multiply(unsigned a, unsigned b) const
    {
        if (a == 0 || b == 0) return 0;
        // The logarithms add up to at most 508, so the modulo brings the sum back into the table's
        // cycle of 255.
        return exponent[(logarithm[a] + logarithm[b]) % 255];
    }
};

const tables& shared_tables()
{
    static const tables t;  // initialised once, thread-safely
    return t;
}

std::uint32_t rotr(std::uint32_t x, int n)
{
    // n must be 1 to 31, since a shift by 32 bits is undefined; the callers pass 8, 16 and 24.
    return (x >> n) | (x << (32 - n));
}

std::uint32_t load_be(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void store_be(unsigned char* p, std::uint32_t w)
{
    p[0] = static_cast<unsigned char>(w >> 24), p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8), p[3] = static_cast<unsigned char>(w);
}

std::uint32_t sub_word(const tables& t, std::uint32_t w)
{
    return std::uint32_t(t.sbox[w >> 24]) << 24 | std::uint32_t(t.sbox[(w >> 16) & 0xFF]) << 16 | std::uint32_t(t.sbox[(w >> 8) & 0xFF]) << 8 |
           t.sbox[w & 0xFF];
}

std::uint32_t inverse_mix_column(const tables& t, std::uint32_t w)
{
    // decrypt[] applies the inverse S-box first; the S-box cancels it.
    return t.decrypt[t.sbox[w >> 24]] ^ rotr(t.decrypt[t.sbox[(w >> 16) & 0xFF]], 8) ^ rotr(t.decrypt[t.sbox[(w >> 8) & 0xFF]], 16) ^
           rotr(t.decrypt[t.sbox[w & 0xFF]], 24);
}

}  // namespace

cipher::cipher()
{
    // Builds the tables now rather than during the first key setup.
    shared_tables();
}

cipher::~cipher()
{
    wipe();
}

void cipher::wipe()
{
    // The first words of this schedule are the key itself, and the rest of both schedules derives
    // from it.
    sha::wipe_memory(_encrypt_keys, sizeof _encrypt_keys);
    sha::wipe_memory(_decrypt_keys, sizeof _decrypt_keys);
}

void cipher::begin(const char* key, std::size_t length)
{
    std::size_t words = length / 4;
    if ((words != 4 && words != 6 && words != 8) || length >= 36)
        throw basic::algorithm_exception("rijndael key size must be 128, 192 or 256 bits");
    const tables& t = shared_tables();
    _key_words = static_cast<int>(words);
    // Keys of 4, 6 and 8 words give 10, 12 and 14 rounds, and so 44, 52 and 60 round key words.
    _rounds = _key_words + 6;
    int total = 4 * (_rounds + 1);
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
    for (int i = 0; i < _key_words; ++i) _encrypt_keys[i] = load_be(k + 4 * i);
    for (int i = _key_words; i < total; ++i) {
        std::uint32_t temp = _encrypt_keys[i - 1];
        if (i % _key_words == 0) {
            // The first word of each key-length group is rotated by one byte, substituted and
            // mixed with a constant. With a 128-bit key, word 4 takes constant 0 and word 40
            // constant 9.
            temp = sub_word(t, (temp << 8) | (temp >> 24)) ^ t.round_constants[i / _key_words - 1];
        } else if (_key_words > 6 && i % _key_words == 4) {
            // Only 256-bit keys get this extra substitution, halfway through each group of eight
            // words.
            temp = sub_word(t, temp);
        }
        _encrypt_keys[i] = _encrypt_keys[i - _key_words] ^ temp;
    }
    // The equivalent inverse cipher: round keys in reverse order, inner ones through InvMixColumns.
    for (int round = 0; round <= _rounds; ++round) {
        for (int c = 0; c < 4; ++c) {
            // With 10 rounds, decryption words 0 to 3 come from encryption words 40 to 43.
            std::uint32_t w = _encrypt_keys[4 * (_rounds - round) + c];
            _decrypt_keys[4 * round + c] = (round == 0 || round == _rounds) ? w : inverse_mix_column(t, w);
        }
    }
}

// Holds the block as four big-endian columns. Each table lookup does the substitution and column
// mixing for one byte, and picking the byte from column c + row does the row shift. in and out may
// be the same buffer, because the input is fully loaded before anything is stored.
void cipher::encrypt_block(const unsigned char* in, unsigned char* out) const
{
    const tables& t = shared_tables();
    const std::uint32_t* rk = _encrypt_keys;
    std::uint32_t s[4], n[4];
    for (int c = 0; c < 4; ++c) s[c] = load_be(in + 4 * c) ^ rk[c];
    for (int round = 1; round < _rounds; ++round) {
        rk += 4;
        for (int c = 0; c < 4; ++c)
            n[c] = t.encrypt[s[c] >> 24] ^ rotr(t.encrypt[(s[(c + 1) & 3] >> 16) & 0xFF], 8) ^ rotr(t.encrypt[(s[(c + 2) & 3] >> 8) & 0xFF], 16) ^
                   rotr(t.encrypt[s[(c + 3) & 3] & 0xFF], 24) ^ rk[c];
        // The new columns go through n because each one reads all four old columns.
        for (int c = 0; c < 4; ++c) s[c] = n[c];
    }
    rk += 4;
    for (int c = 0; c < 4; ++c) {
        // The last round has no column mixing, so it uses the plain S-box.
        std::uint32_t w = std::uint32_t(t.sbox[s[c] >> 24]) << 24 | std::uint32_t(t.sbox[(s[(c + 1) & 3] >> 16) & 0xFF]) << 16 |
                          std::uint32_t(t.sbox[(s[(c + 2) & 3] >> 8) & 0xFF]) << 8 | t.sbox[s[(c + 3) & 3] & 0xFF];
        store_be(out + 4 * c, w ^ rk[c]);
    }
}

// Works as encrypt_block does, with the rows shifted the other way: row 1 of column 0 comes from
// column 3 here, but from column 1 when encrypting. The inner round keys must already have been
// through inverse_mix_column for this order of steps to undo encryption.
void cipher::decrypt_block(const unsigned char* in, unsigned char* out) const
{
    const tables& t = shared_tables();
    const std::uint32_t* rk = _decrypt_keys;
    std::uint32_t s[4], n[4];
    for (int c = 0; c < 4; ++c) s[c] = load_be(in + 4 * c) ^ rk[c];
    for (int round = 1; round < _rounds; ++round) {
        rk += 4;
        for (int c = 0; c < 4; ++c)
            n[c] = t.decrypt[s[c] >> 24] ^ rotr(t.decrypt[(s[(c + 3) & 3] >> 16) & 0xFF], 8) ^ rotr(t.decrypt[(s[(c + 2) & 3] >> 8) & 0xFF], 16) ^
                   rotr(t.decrypt[s[(c + 1) & 3] & 0xFF], 24) ^ rk[c];
        for (int c = 0; c < 4; ++c) s[c] = n[c];
    }
    rk += 4;
    for (int c = 0; c < 4; ++c) {
        std::uint32_t w = std::uint32_t(t.inverse_sbox[s[c] >> 24]) << 24 | std::uint32_t(t.inverse_sbox[(s[(c + 3) & 3] >> 16) & 0xFF]) << 16 |
                          std::uint32_t(t.inverse_sbox[(s[(c + 2) & 3] >> 8) & 0xFF]) << 8 | t.inverse_sbox[s[(c + 1) & 3] & 0xFF];
        store_be(out + 4 * c, w ^ rk[c]);
    }
}

void cipher::encrypt(char* bytes, std::size_t n)
{
    // Checked before the loop, so a bad length leaves the buffer unchanged; a length of 0 does
    // nothing.
    if (n % 16) throw basic::algorithm_exception("rijndael must have a multiple of block size");
    for (std::size_t i = 0; i < n; i += 16) {
        unsigned char* block = reinterpret_cast<unsigned char*>(bytes + i);
        encrypt_block(block, block);
    }
}

void cipher::decrypt(char* bytes, std::size_t n)
{
    // As in encrypt, a partial block is refused before any byte changes.
    if (n % 16) throw basic::algorithm_exception("rijndael must have a multiple of block size");
    for (std::size_t i = 0; i < n; i += 16) {
        unsigned char* block = reinterpret_cast<unsigned char*>(bytes + i);
        decrypt_block(block, block);
    }
}

}  // namespace rijndael
