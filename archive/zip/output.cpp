#include "zip/output.h"

#include "basic/exception.h"
#include "deflate/output.h"

namespace zip {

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
    if (_header.method == static_cast<std::uint32_t>(-1)) _header.method = 8;
    _written = 0;
    _sink_start = _archive.tell();
    if (_header.encryption_kind != no_encryption) {
        // Traditional and AES encryption plug in here, between the codec and the archive.
        throw basic::format_exception("unsupported zip encryption method");
    }
    switch (_header.method) {
    case 0: break;
    case 8: _compression = std::make_unique<deflate::output>(_archive, 15, _level, true); break;
    case 9: _compression = std::make_unique<deflate::output>(_archive, 16, _level, true); break;
    default:
        // bzip2 (12) and PPMd (98) plug in here.
        throw basic::format_exception("unsupported zip compression method");
    }
    nio::output& target = _compression ? *_compression : _archive;
    _check = std::make_unique<nio::digest_output>(target, _crc);
    if (_compression) _compression->begin();
    _check->begin();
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
    _header.uncompressed_size = _written;
    _header.compressed_size = _archive.tell() - _sink_start;
    if (_header.flags & descriptor_flag) {
        // The descriptor holds 32-bit sizes only.
        if (_header.uncompressed_size >= 0xFFFFFFFFull || _header.compressed_size >= 0xFFFFFFFFull)
            throw basic::format_exception("zip item is too large for a data descriptor");
        data_descriptor d;
        d.crc = _header.crc;
        d.compressed_size = static_cast<std::uint32_t>(_header.compressed_size);
        d.uncompressed_size = static_cast<std::uint32_t>(_header.uncompressed_size);
        write_data_descriptor(_archive, d);
    }
}

}  // namespace zip
