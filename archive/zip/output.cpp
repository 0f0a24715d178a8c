/*
 * Writes the data of one zip entry: plain bytes pass a CRC, then an optional compressor, then
 * optional encryption, and land in the archive. begin builds this chain from the archive upwards,
 * since each stage needs the one it writes to. write feeds the top, and end finishes the stages
 * and then fills in the header's CRC and sizes. The packed size is measured by the archive's
 * position, so nothing else may write there between begin and end.
 */
#include "zip/output.h"

#include "basic/exception.h"
#include "bzip2/output.h"
#include "deflate/compressor.h"
#include "nio/inline_transform_output.h"
#include "pk/aes_cipher.h"
#include "pk/cipher.h"
#include "pk/make_keys.h"
#include "ppmdi/output.h"

#include <cerrno>
#include <sys/random.h>

namespace zip {

namespace {

constexpr std::size_t traditional_header_size = 12;
constexpr std::size_t verifier_size = 2;
constexpr std::size_t authentication_size = 10;
constexpr std::size_t small_entry_size = 65536;

// Salts and encryption headers come from the system's random source.
std::string random_bytes(std::size_t n)
{
    std::string bytes(n, '\0');
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for, or be interrupted by a signal before it
    // returns any, so the loop goes on until the string is full.
    while (filled < n) {
        ssize_t got = getrandom(bytes.data() + filled, n - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw basic::algorithm_exception("no random bytes for zip encryption");
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace

output::output(nio::output& archive, item_header& header, const std::string& passphrase, int parameter, int level, bool test)
    : filter_output(archive), _archive(archive), _header(header), _passphrase(passphrase), _parameter(parameter), _level(level), _test(test)
{
}

output::~output()
{
    _check.reset();
    if (_compression) _compression->abandon();
}

void output::begin()
{
    // A method of all ones means that none was chosen; deflate is then recorded in the header as
    // the method used.
    if (_header.method == static_cast<std::uint32_t>(-1)) _header.method = 8;
    _written = 0;
    // Taken before begin_encryption writes anything, so that the packed size includes the
    // encryption header, or the salt and verifier.
    _sink_start = _archive.tell();
    nio::output& stored = begin_encryption();
    switch (_header.method) {
    case 0: break;
    // Entries that end within 64 KiB are compressed on this thread, without a worker per entry.
    case 8:
    case 9:
        _compression = std::make_unique<nio::inline_transform_output>(
            stored, std::make_unique<deflate::compressor>(nullptr, &stored, _header.method == 8 ? 15 : 16, _level, true), small_entry_size);
        break;
    case 12: _compression = std::make_unique<bzip2::output>(stored, _level); break;
    case 98: _compression = std::make_unique<ppmdi::output>(stored, _parameter, _level, 0); break;
    default:
        throw basic::format_exception("unsupported zip compression method");
    }
    nio::output& target = _compression ? *_compression : stored;
    // Sits above the compressor, so the CRC is that of the plain bytes.
    _check = std::make_unique<nio::digest_output>(target, _crc);
    if (_compression) _compression->begin();
    _check->begin();
}

nio::output& output::begin_encryption()
{
    switch (_header.encryption_kind) {
    case no_encryption: return _archive;
    case traditional_encryption: return begin_traditional();
    case aes_encryption: return begin_aes();
    default: throw basic::format_exception("unsupported zip encryption method");
    }
}

nio::output& output::begin_traditional()
{
    _cipher = std::make_unique<pk::cipher>();
    _cipher->begin(_passphrase.data(), _passphrase.size());
    _encrypted = std::make_unique<nio::cipher_output>(_archive, *_cipher);
    // The check byte is the high byte of the DOS time, since the entry's CRC is not known yet.
    std::string header = random_bytes(traditional_header_size);
    // input::begin_traditional compares this byte with check_byte only when descriptor_flag is
    // set; otherwise it expects the high byte of the CRC. Entries written this way therefore need
    // the flag.
    header[traditional_header_size - 1] = static_cast<char>(_header.check_byte);
    // Sent through the cipher, not straight to the archive: the header must be encrypted, and it
    // brings the cipher into the state from which the reader decrypts the data.
    _encrypted->write(header.data(), header.size());
    return *_encrypted;
}

nio::output& output::begin_aes()
{
    std::size_t key_length = static_cast<std::size_t>(_header.aes_key_length);
    if (key_length != 16 && key_length != 24 && key_length != 32) throw basic::format_exception("bad AES key size");
    // The salt is half the key's length, 8, 12 or 16 bytes, and is new for each entry, so that one
    // passphrase gives different keys.
    std::string salt = random_bytes(key_length / 2);
    basic::buffer<char> key(key_length), authentication_key(key_length), verifier(verifier_size);
    pk::make_keys(_passphrase, salt, key, authentication_key, verifier);
    // The salt and verifier go out in the clear and past the MAC: the reader needs them to derive
    // the keys before it can decrypt or authenticate anything.
    _archive.write(salt.data(), salt.size());
    _archive.write(verifier.data(), verifier.size());

    _mac = std::make_unique<pk::hmac_digest>();
    _mac->set_key(authentication_key.data(), authentication_key.size());
    // Placed below the cipher, so the authentication code covers the encrypted bytes, as
    // input::begin_aes expects.
    _authenticated = std::make_unique<nio::digest_output>(_archive, *_mac);
    _cipher = std::make_unique<pk::aes_cipher>();
    _cipher->begin(key.data(), key.size());
    sha::wipe_memory(key.data(), key.size());
    sha::wipe_memory(authentication_key.data(), authentication_key.size());
    _encrypted = std::make_unique<nio::cipher_output>(*_authenticated, *_cipher);
    return *_encrypted;
}

void output::write(const char* bytes, std::size_t n)
{
    _check->write(bytes, n);
    _written += n;
    _position += n;
}

void output::flush()
{
    if (_compression) _compression->flush();
}

void output::end()
{
    if (_compression) _compression->end();
    _check->end();
    _header.crc = _crc.value();
    if (_mac) {
        _mac->end();
        // Written directly to the archive, so the code is neither encrypted nor counted into
        // itself.
        _archive.write(reinterpret_cast<const char*>(_mac->digest_value()), authentication_size);
        _header.crc = 0;  // written entries are AE-2: the code, not the CRC, vouches for the data
    }
    _header.uncompressed_size = _written;
    // Read after the authentication code is out, because the recorded size includes it. A stored
    // entry of 100 bytes with a 32-byte key gives 16 + 2 + 100 + 10 = 128.
    _header.compressed_size = _archive.tell() - _sink_start;
    if (_header.flags & descriptor_flag) {
        // The descriptor holds 32-bit sizes only.
        if (_header.uncompressed_size >= 0xFFFFFFFFull || _header.compressed_size >= 0xFFFFFFFFull)
            throw basic::format_exception("zip item is too large for a data descriptor");
        // The descriptor comes after the packed size has been measured, so its own bytes are not
        // part of that size.
        data_descriptor d;
        d.crc = _header.crc;
        d.compressed_size = static_cast<std::uint32_t>(_header.compressed_size);
        d.uncompressed_size = static_cast<std::uint32_t>(_header.uncompressed_size);
        write_data_descriptor(_archive, d);
    }
}

}  // namespace zip
