/*
 * Builds the chain of readers that turns an entry's stored bytes into plain ones, and checks the
 * outcome. begin works upwards from the archive, as each stage reads from the one below it, and
 * tests the passphrase on the way. _read pulls from the top and counts what comes out. end takes
 * what follows the data in stored order, first the authentication code and then the data
 * descriptor, and compares the CRC and size with the recorded ones.
 */
#include "zip/input.h"

#include "basic/exception.h"
#include "bzip2/input.h"
#include "deflate/decompressor.h"
#include "deflate/input.h"
#include "nio/inline_transform_input.h"
#include "nio/streams.h"
#include "pk/aes_cipher.h"
#include "pk/cipher.h"
#include "pk/dcl_input.h"
#include "pk/implode_input.h"
#include "pk/make_keys.h"
#include "pk/reduce_input.h"
#include "pk/shrink_input.h"
#include "ppmdi/input.h"

namespace zip {

namespace {

constexpr std::uint64_t traditional_header_size = 12;
constexpr std::size_t verifier_size = 2;
constexpr std::size_t authentication_size = 10;
constexpr std::uint64_t small_entry_size = 65536;

// Compares without stopping at the first difference, so timing tells nothing of where it lies.
bool equal_in_constant_time(const unsigned char* a, const unsigned char* b, std::size_t n)
{
    unsigned char difference = 0;
    for (std::size_t i = 0; i < n; ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

// A zero size under the descriptor flag counts as not recorded. A nonzero size in a local header
// is believed even when the flag is set.
bool descriptor_only(const item_header& h)
{
    return (h.flags & descriptor_flag) && h.compressed_size == 0 && !h.central;
}

}  // namespace

input::input(nio::input& archive, const item_header& header, const std::string& passphrase, const generic::data* directory)
    : _archive(archive), _header(header), _passphrase(passphrase), _has_directory(directory != nullptr)
{
    // Copied, like the header and the passphrase, so of the constructor's arguments only the
    // archive must outlive this object.
    if (directory) _directory = *directory;
}

input::~input()
{
    // Members go in reverse order: the check, then the codec (its thread is joined), then the limit.
    _check.reset();
    if (_decompression) _decompression->abandon();
    _decompression.reset();
    _decrypted.reset();
    _authenticated.reset();
}

void input::_get_passphrase()
{
    // The function is declared noreturn, so an override must leave by throwing too: the callers go
    // on to use the keys as soon as their check is behind them.
    throw basic::passphrase_exception("bad zip passphrase");
}

// Gives the length of the data proper. The encryption header, the salt with its verifier and the
// authentication code are part of the recorded size but are read directly from the archive, so
// they are taken off here.
std::uint64_t input::data_limit() const
{
    std::uint64_t limit = _header.compressed_size;
    if (descriptor_only(_header)) {
        // The local header leaves the sizes to the data descriptor; the central directory knows them.
        if (_has_directory) {
            limit = _directory.packed_size;
        } else if (_header.encryption_kind != no_encryption) {
            // Without a known size the end of the ciphertext (and the code behind it) cannot be found.
            throw basic::format_exception("compressed_size required for encrypted zip expansion");
        } else if (_header.method == 8 || _header.method == 9) {
            // Deflate data marks its own end, so it can be decoded without knowing its length.
            return nio::limited_input::no_limit;
        } else if (_header.method == 0) {
            // A stored entry takes as many bytes packed as unpacked.
            return _header.uncompressed_size;
        } else {
            throw basic::format_exception("compressed_size required for non-deflate zip expansion");
        }
    }
    if (_header.encryption_kind == traditional_encryption) {
        // A size smaller than the encryption header would wrap around: the header lies.
        if (limit < traditional_header_size) throw basic::format_exception("bad zip item header");
        limit -= traditional_header_size;
    } else if (_header.encryption_kind == aes_encryption) {
        // The salt is half as long as the key. For a 32-byte key that makes 16 + 2 + 10 = 28
        // bytes, so a recorded size of 128 leaves 100 bytes of data.
        std::uint64_t overhead = _header.aes_key_length / 2 + verifier_size + authentication_size;
        if (limit < overhead) throw basic::format_exception("bad zip item header");
        limit -= overhead;
    }
    return limit;
}

std::uint64_t input::expected_size() const
{
    // Follows the same rule as data_limit: the directory steps in only where the local header
    // leaves its sizes to the descriptor.
    return descriptor_only(_header) && _has_directory ? _directory.size : _header.uncompressed_size;
}

std::string input::read_raw(std::size_t n, const char* failure)
{
    std::string bytes(n, '\0');
    if (_archive.read(bytes.data(), n) != n) throw basic::format_exception(failure);
    return bytes;
}

nio::input& input::begin_traditional(nio::input& raw)
{
    auto cipher = std::make_unique<pk::cipher>();
    // Decrypts a copy, so that _encryption_header keeps the bytes as stored. The step cannot be
    // skipped even if the check were dropped: the cipher's state depends on the bytes it has seen,
    // and the entry's data continues from there.
    std::string header = _encryption_header;
    cipher->begin(_passphrase.data(), _passphrase.size());
    cipher->decrypt(header.data(), header.size());
    // With a data descriptor the CRC is not known in advance, so the check byte is the time's high byte.
    std::uint8_t expected = (_header.flags & descriptor_flag) ? _header.check_byte : static_cast<std::uint8_t>(_header.crc >> 24);
    // Only one byte is compared; for a CRC of 0xCBF43926 it is 0xCB. About one wrong passphrase in
    // 256 gets past this, and then it is the CRC check in end that notices.
    if (static_cast<std::uint8_t>(header[traditional_header_size - 1]) != expected) _get_passphrase();
    _cipher = std::move(cipher);
    _decrypted = std::make_unique<nio::cipher_input>(raw, *_cipher);
    return *_decrypted;
}

nio::input& input::begin_aes(nio::input& raw)
{
    std::size_t key_length = static_cast<std::size_t>(_header.aes_key_length);
    std::string salt = _encryption_header.substr(0, key_length / 2);
    basic::buffer<char> key(key_length), authentication_key(key_length), verifier(verifier_size);
    pk::make_keys(_passphrase, salt, key, authentication_key, verifier);
    // The two verifier bytes follow the salt in the header, at offset 16 for a 32-byte key.
    const unsigned char* stored = reinterpret_cast<const unsigned char*>(_encryption_header.data() + salt.size());
    // Two bytes let about one wrong passphrase in 65536 through; the authentication code, checked
    // in end, catches those.
    if (!equal_in_constant_time(reinterpret_cast<const unsigned char*>(verifier.data()), stored, verifier_size)) _get_passphrase();

    _mac = std::make_unique<pk::hmac_digest>();
    _mac->set_key(authentication_key.data(), authentication_key.size());
    // The authentication code is taken over the encrypted bytes, so its reader sits below the
    // cipher.
    _authenticated = std::make_unique<nio::digest_input>(raw, *_mac);
    auto cipher = std::make_unique<pk::aes_cipher>();
    cipher->begin(key.data(), key.size());
    // The cipher and the MAC have been set up by now, so the local copies of both keys are no
    // longer needed.
    sha::wipe_memory(key.data(), key.size());
    sha::wipe_memory(authentication_key.data(), authentication_key.size());
    _cipher = std::move(cipher);
    _decrypted = std::make_unique<nio::cipher_input>(*_authenticated, *_cipher, true);
    return *_decrypted;
}

void input::check_authentication()
{
    // The code covers every stored byte, also those the codec left unread.
    nio::skip(*_authenticated, nio::all_bytes);
    _mac->end();
    // data_limit left the code out of the limit, so the archive stands right in front of it once
    // the data has been read through.
    std::string stored = read_raw(authentication_size, "zip item is truncated");
    // Only the first ten bytes of the computed code are stored with the entry, so only those can
    // be compared.
    if (!equal_in_constant_time(_mac->digest_value(), reinterpret_cast<const unsigned char*>(stored.data()), authentication_size))
        throw basic::digest_exception("digest mismatch, data is invalid");
}

std::unique_ptr<nio::input> input::make_decompression(nio::input& raw)
{
    // Small entries whose size the directory vouches for are decoded on this
    // thread: archives of many small files would otherwise pay a thread per entry.
    const bool small = _has_directory && _directory.size <= small_entry_size;
    switch (_header.method) {
    // Without a decoder, begin takes the decrypted or raw bytes as the plain ones.
    case 0: return nullptr;
    case 8:
    case 9: {
        int extent = _header.method == 8 ? 15 : 16;
        if (small)
            return std::make_unique<nio::inline_transform_input>(raw, std::make_unique<deflate::decompressor>(&raw, nullptr, extent),
                                                                 static_cast<std::size_t>(_directory.size));
        return std::make_unique<deflate::input>(raw, extent);
    }
    case 1: return std::make_unique<pk::shrink_input>(raw, expected_size());
    case 2:
    case 3:
    case 4:
    // Methods 2 to 5 are the compression factors 1 to 4 of one algorithm.
    case 5: return std::make_unique<pk::reduce_input>(raw, static_cast<int>(_header.method) - 1, expected_size());
    case 6: return std::make_unique<pk::implode_input>(raw, expected_size(), (_header.flags & 4) != 0, (_header.flags & 2) != 0);
    case 10: return std::make_unique<pk::dcl_input>(raw, expected_size());
    case 12: return std::make_unique<bzip2::input>(raw);
    case 98: return std::make_unique<ppmdi::input>(raw);
    default:
        throw basic::format_exception("unsupported zip compression method");
    }
}

void input::begin()
{
    if (_header.encryption_kind != no_encryption && _header.encryption_kind != traditional_encryption &&
        _header.encryption_kind != aes_encryption)
        throw basic::format_exception("unsupported zip encryption method");
    if (_header.encryption_kind == aes_encryption && _header.aes_key_length != 16 && _header.aes_key_length != 24 && _header.aes_key_length != 32)
        throw basic::format_exception("bad AES key size");
    // Computed before anything is read, so an entry whose sizes make no sense is refused with the
    // archive still in front of its data.
    std::uint64_t limit = data_limit();
    _limited = limit != nio::limited_input::no_limit;
    if (_header.encryption_kind == traditional_encryption) {
        _encryption_header = read_raw(traditional_header_size, "zip item is truncated");
    } else if (_header.encryption_kind == aes_encryption) {
        _encryption_header = read_raw(_header.aes_key_length / 2 + verifier_size, "zip item is truncated");
    }
    // The limit starts behind the encryption header just read, which matches the length data_limit
    // returned. Creating it any earlier would make it count the header as data.
    _limit = std::make_unique<nio::limited_input>(_archive, limit);
    _limit->begin();
    nio::input* stored = _limit.get();
    if (_header.encryption_kind == traditional_encryption) stored = &begin_traditional(*_limit);
    if (_header.encryption_kind == aes_encryption) stored = &begin_aes(*_limit);
    _decompression = make_decompression(*stored);
    nio::input& decoded = _decompression ? *_decompression : *stored;
    // The CRC covers the plain bytes, so its reader goes on top of the decoder; attach makes it
    // the source of this filter.
    _check = std::make_unique<nio::digest_input>(decoded, _crc);
    attach(*_check);
    if (_decompression) _decompression->begin();
    _check->begin();
    _delivered = 0;
    // Set last: if a step above throws, _read returns 0 and end does nothing.
    _begun = true;
}

std::size_t input::_read(char* buffer, std::size_t n)
{
    if (!_begun) return 0;
    std::size_t got = _check->read(buffer, n);
    _delivered += got;
    _position += got;
    // A bomb or a lying directory stops here rather than growing without bound.
    if (_has_directory && _delivered > _directory.size) throw basic::format_exception("zip item is larger than its recorded size");
    return got;
}

void input::read_descriptor(data_descriptor& descriptor)
{
    // A data descriptor lies behind the entry's data. With a known length the rest of the data has
    // to be skipped to reach it; without one, the place where the decoder stopped is the only
    // guide.
    if (_limited) {
        nio::skip(*_limit, nio::all_bytes);  // whatever the codec left inside the entry's data
        read_data_descriptor(_archive, descriptor);
    } else {
        read_data_descriptor(*_limit, descriptor);  // the codec gave its read-ahead back to the limit
    }
}

void input::end()
{
    if (!_begun) return;
    _begun = false;
    char sink[65536];
    while (std::size_t got = _read(sink, sizeof sink)) (void)got;
    if (_decompression) _decompression->end();
    _check->end();
    // Must come before the descriptor is read, since the authentication code is stored between the
    // data and the descriptor.
    if (_mac) check_authentication();

    std::uint32_t crc = _crc.value();
    // One agreeing source is enough. The local header may hold a zero CRC when a descriptor
    // follows, so the descriptor and the directory get their say below.
    bool matches = crc == _header.crc;
    std::uint64_t expected_size = _header.uncompressed_size;
    if (_header.flags & descriptor_flag) {
        data_descriptor descriptor;
        read_descriptor(descriptor);
        matches = matches || crc == descriptor.crc;
        if (descriptor_only(_header)) expected_size = descriptor.uncompressed_size;
    }
    if (_has_directory) {
        matches = matches || (descriptor_only(_header) && crc == _directory.crc);
        // The directory's size wins over those of the local header and the descriptor.
        expected_size = _directory.size;
    }
    bool ae2 = _header.encryption_kind == aes_encryption && _header.aes_vendor_version == 2;
    // AE-2 entries do not rely on the CRC; check_authentication has already vouched for their
    // data.
    if (!ae2 && !matches) throw basic::digest_exception("digest mismatch, data is invalid");
    // Sizes that agree in their low 32 bits pass, because a 32-bit field cannot hold more. With no
    // directory, 5368709120 delivered bytes match a recorded 1073741824.
    if ((expected_size & 0xFFFFFFFFull) != (_delivered & 0xFFFFFFFFull) && expected_size != _delivered)
        throw basic::format_exception("zip item size does not match its data");
}

}  // namespace zip
