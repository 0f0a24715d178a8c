#include "zip/input.h"

#include "basic/exception.h"
#include "deflate/input.h"
#include "nio/streams.h"

namespace zip {

namespace {

constexpr std::uint64_t traditional_header_size = 12;

bool descriptor_only(const item_header& h)
{
    return (h.flags & descriptor_flag) && h.compressed_size == 0 && !h.central;
}

}  // namespace

input::input(nio::input& archive, const item_header& header, const std::string& passphrase, const generic::data* directory)
    : _archive(archive), _header(header), _passphrase(passphrase), _has_directory(directory != nullptr)
{
    if (directory) _directory = *directory;
}

input::~input()
{
    // Members go in reverse order: the check, then the codec (its thread is joined), then the limit.
    _check.reset();
    if (_decompression) _decompression->abandon();
    _decompression.reset();
}

void input::_get_passphrase()
{
    throw basic::passphrase_exception("bad zip passphrase");
}

std::uint64_t input::data_limit() const
{
    std::uint64_t limit = _header.compressed_size;
    if (descriptor_only(_header)) {
        // The local header leaves the sizes to the data descriptor; the central directory knows them.
        if (_has_directory) return _directory.packed_size;
        if (_header.method == 8 || _header.method == 9) return nio::limited_input::no_limit;
        if (_header.method == 0) return _header.uncompressed_size;
        throw basic::format_exception("compressed_size required for non-deflate zip expansion");
    }
    if (_header.encryption_kind == traditional_encryption) {
        // A size smaller than the encryption header would wrap around: the header lies.
        if (limit < traditional_header_size) throw basic::format_exception("bad zip item header");
        limit -= traditional_header_size;
    } else if (_header.encryption_kind == aes_encryption) {
        std::uint64_t overhead = _header.aes_key_length / 2 + 2 + 10;
        if (limit < overhead) throw basic::format_exception("bad zip item header");
        limit -= overhead;
    }
    return limit;
}

std::unique_ptr<nio::input> input::make_decompression(nio::input& raw)
{
    switch (_header.method) {
    case 0: return nullptr;
    case 8: return std::make_unique<deflate::input>(raw, 15);
    case 9: return std::make_unique<deflate::input>(raw, 16);
    default:
        // shrink (1), reduce (2-5), implode (6), DCL implode (10), bzip2 (12) and PPMd (98) plug in here.
        throw basic::format_exception("unsupported zip compression method");
    }
}

void input::begin()
{
    std::uint64_t limit = data_limit();
    _limited = limit != nio::limited_input::no_limit;
    _limit = std::make_unique<nio::limited_input>(_archive, limit);
    _limit->begin();
    if (_header.encryption_kind != no_encryption) {
        // Traditional and AES decryption plug in here, between the limit and the codec.
        throw basic::format_exception("unsupported zip encryption method");
    }
    _decompression = make_decompression(*_limit);
    nio::input& decoded = _decompression ? *_decompression : static_cast<nio::input&>(*_limit);
    _check = std::make_unique<nio::digest_input>(decoded, _crc);
    attach(*_check);
    if (_decompression) _decompression->begin();
    _check->begin();
    _delivered = 0;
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

    std::uint32_t crc = _crc.value();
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
        expected_size = _directory.size;
    }
    bool ae2 = _header.encryption_kind == aes_encryption && _header.aes_vendor_version == 2;
    if (!ae2 && !matches) throw basic::digest_exception("digest mismatch, data is invalid");
    if ((expected_size & 0xFFFFFFFFull) != (_delivered & 0xFFFFFFFFull) && expected_size != _delivered)
        throw basic::format_exception("zip item size does not match its data");
}

}  // namespace zip
