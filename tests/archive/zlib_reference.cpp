/*
 * Runs zlib in single calls over whole strings, so that tests can compare raw deflate streams and
 * checksums with it. The window bits of -15 in both directions mean a 32 KB window and no zlib
 * header or trailer.
 */
#include "zlib_reference.h"

#include <zlib.h>

namespace zlib_reference {

std::string inflate_raw(const std::string& stream, bool* complete)
{
    z_stream z{};
    inflateInit2(&z, -15);
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    char buf[16384];
    int rc;
    // A stream cut short ends the loop too: inflate() can make no progress and returns
    // Z_BUF_ERROR. The output so far is kept and complete becomes false.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    if (complete) *complete = rc == Z_STREAM_END;
    inflateEnd(&z);
    return out;
}

std::string deflate_raw(const std::string& data, int level, int strategy)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    // Room for the worst case lets one Z_FINISH call write the whole stream.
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

std::uint32_t crc32(std::uint32_t crc, const std::string& bytes)
{
    return static_cast<std::uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace zlib_reference
