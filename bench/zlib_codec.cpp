/*
 * Compresses and decompresses a whole buffer with one zlib call each, as bare deflate data without
 * header or checksum.
 */
#include "zlib_codec.h"

#include <zlib.h>

namespace zlib_codec {

std::string compress_raw(const std::string& data, int level)
{
    z_stream z{};
    // Negative window bits select raw deflate, here with a 2^15 = 32768 byte window; the inflate
    // side must match.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the initialised stream and leaves the single Z_FINISH call room to end
    // it.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::size_t decompress_raw(const std::string& stream, char* out, std::size_t capacity)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(capacity);
    // Writing stops at capacity, so the count returned never exceeds it.
    inflate(&z, Z_FINISH);
    std::size_t produced = z.total_out;
    inflateEnd(&z);
    return produced;
}

}  // namespace zlib_codec
