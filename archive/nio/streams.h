/*
 * Declares the stream helpers; those returning a number report the bytes actually moved, which can
 * be fewer than count.
 */
#pragma once
// Free helpers that copy, skip and fill over the library's streams.
#include <cstdint>

#include "nio/input.h"
#include "nio/output.h"

namespace nio {

// The largest possible count: copying with it runs until the source comes back short.
constexpr std::uint64_t all_bytes = ~std::uint64_t(0);
constexpr std::size_t default_chunk = 65536;

std::uint64_t copy(input& from, output& to, std::uint64_t count, std::size_t chunk = default_chunk);
std::uint64_t skip(input& from, std::uint64_t count, std::size_t chunk = default_chunk);
std::uint64_t skip_chars(input& from, std::uint64_t count);
std::uint64_t copy_chars(input& from, output& to, std::uint64_t count);
void fill(output& to, std::uint64_t count, char byte, std::size_t chunk = default_chunk);
void fill_chars(output& to, std::uint64_t count, char byte);
std::uint64_t advance(input& from, std::uint64_t count);

}  // namespace nio
