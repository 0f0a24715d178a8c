#pragma once
// zlib as the yardstick for the archive library's deflate. Kept apart: zlib's
// deflate() function and the library's deflate namespace cannot meet in one file.
#include <string>

namespace zlib_codec {

std::string compress_raw(const std::string& data, int level);
std::string decompress_raw(const std::string& stream, std::size_t expected_size);

}  // namespace zlib_codec
