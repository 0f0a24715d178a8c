#pragma once
// zlib as the yardstick for the archive library's deflate. Kept apart: zlib's
// deflate() function and the library's deflate namespace cannot meet in one file.
#include <string>

namespace zlib_codec {

std::string compress_raw(const std::string& data, int level);
// Into memory the caller keeps, so that timing leaves out its allocation; the byte count.
std::size_t decompress_raw(const std::string& stream, char* out, std::size_t capacity);

}  // namespace zlib_codec
