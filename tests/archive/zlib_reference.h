#pragma once
// zlib as an independent reference. Kept in its own file: zlib's deflate()
// function and the library's deflate namespace cannot meet in one file.
#include <cstdint>
#include <string>

namespace zlib_reference {

std::string inflate_raw(const std::string& stream, bool* complete = nullptr);
std::string deflate_raw(const std::string& data, int level, int strategy = 0);
std::uint32_t crc32(std::uint32_t crc, const std::string& bytes);
enum strategy { default_strategy = 0, filtered = 1, huffman_only = 2, rle = 3, fixed = 4 };

}  // namespace zlib_reference
