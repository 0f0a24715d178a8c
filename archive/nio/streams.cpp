/*
 * Moves bytes between streams in blocks or one at a time. The block versions all rest on copy:
 * skip gives it a discarding output and fill a generated input. A source that ends early is not an
 * error; the returned count is then smaller than the one asked for.
 */
#include "nio/streams.h"

#include <algorithm>
#include <vector>

#include "nio/infinite_input.h"
#include "nio/infinite_output.h"

namespace nio {

std::uint64_t copy(input& from, output& to, std::uint64_t count, std::size_t chunk)
{
    if (count == 0) return 0;
    std::vector<char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(chunk, count)));
    std::uint64_t total = 0;
    while (total < count) {
        // The last request is cut to the remainder, so nothing past count is consumed: 150000
        // bytes are asked for as 65536, 65536 and 18928.
        std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), count - total));
        std::size_t got = from.read(piece.data(), asked);
        if (got) to.write(piece.data(), got);
        total += got;
        if (got < asked) break;
    }
    return total;
}

std::uint64_t skip(input& from, std::uint64_t count, std::size_t chunk)
{
    infinite_output discard;
    return copy(from, discard, count, chunk);
}

std::uint64_t skip_chars(input& from, std::uint64_t count)
{
    std::uint64_t n = 0;
    while (n < count && from.read_char() >= 0) ++n;
    return n;
}

std::uint64_t copy_chars(input& from, output& to, std::uint64_t count)
{
    std::uint64_t n = 0;
    // The count is tested before reading, so no extra byte is taken from the source.
    for (int c; n < count && (c = from.read_char()) >= 0; ++n) to.write_char(static_cast<char>(c));
    return n;
}

void fill(output& to, std::uint64_t count, char byte, std::size_t chunk)
{
    infinite_input source(byte);
    copy(source, to, count, chunk);
}

void fill_chars(output& to, std::uint64_t count, char byte)
{
    for (std::uint64_t n = 0; n < count; ++n) to.write_char(byte);
}

std::uint64_t advance(input& from, std::uint64_t count)
{
    if (count == 0) return 0;
    std::uint64_t target = from.tell() + count;
    // The sum can wrap around for huge counts; target is then below count and the bytes are read
    // instead, as they are when the source cannot seek.
    if (target >= count && from.seek(target)) return count;
    return skip(from, count);
}

}  // namespace nio
