/*
 * Decodes bzip2 streams block by block. For each block read_symbols undoes the Huffman and
 * move-to-front coding and leaves linked entries in _tt; write_block follows those links, expands
 * the repeat counts and sends each byte through put, which updates _crc and collects output.
 * decode_block compares _crc with the stored block digest, and _run folds the block digests into
 * one for the whole stream. Chunks leave while a block is being written, so the sink may already
 * hold bytes of a block whose digest then fails.
 */
#include "bzip2/decompressor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "basic/exception.h"
#include "crc/bzip2_crc.h"
#include "huffman/decoder.h"

namespace bzip2 {

namespace {

constexpr std::uint64_t block_magic = 0x314159265359ull;
constexpr std::uint64_t end_magic = 0x177245385090ull;
constexpr unsigned max_groups = 6;
constexpr unsigned max_selectors = 18002;  // the most a 900,000-byte block needs
constexpr unsigned group_size = 50;
constexpr std::size_t output_chunk = 4096;

[[noreturn]] void data_error()
{
    throw basic::algorithm_exception("bzip2 data error");
}

template <class Bits>
std::uint32_t take(Bits& in, int n)
{
    int v = in.read_bits(n);
    if (v < 0) data_error();  // the stream ends inside a block
    return static_cast<std::uint32_t>(v);
}

template <class Bits>
std::uint32_t take32(Bits& in)
{
    // The high half needs its own statement, because the operands of | may be evaluated in either
    // order.
    std::uint32_t high = take(in, 16);
    return high << 16 | take(in, 16);
}

template <class Bits>
std::uint64_t take48(Bits& in)
{
    std::uint64_t high = take(in, 24);
    return high << 24 | take(in, 24);
}

using table = huffman::decoder<258, 20, 0>;

}  // namespace

void decompressor::_run()
{
    bits in(*_source);
    in.begin();
    _out.clear();
    while (read_stream_header(in)) {
        std::uint32_t combined = 0;
        for (bool first = true;; first = false) {
            // read_stream_header has already consumed the first block's mark, so only later rounds
            // read one.
            std::uint64_t magic = first ? block_magic : take48(in);
            if (magic == end_magic) {
                std::uint32_t stored = take32(in);
                if (stored != combined) throw basic::digest_exception("file digest mismatch, data is invalid");
                break;
            }
            if (magic != block_magic) throw basic::algorithm_exception("not a bzip2 compressed stream");
            decode_block(in);
            // Rotating before the XOR makes the stream digest depend on the order of the blocks.
            combined = ((combined << 1) | (combined >> 31)) ^ _crc;
        }
        // Gives the table's memory back; the next stream header allocates one for its own block
        // size.
        _tt.clear();
        _tt.shrink_to_fit();
        in.align();  // a following stream starts on a byte boundary
    }
    flush();
    in.end();
    _sink->flush();
}

// Returns false for whatever is not a stream start, the end of input included. _run then stops
// without an error, so bytes after the last stream are ignored.
bool decompressor::read_stream_header(bits& in)
{
    const char signature[] = "BZh";
    for (int i = 0; i < 3; ++i)
        if (in.read_bits(8) != static_cast<unsigned char>(signature[i])) return false;
    int digit = in.read_bits(8);
    if (digit < '1' || digit > '9') return false;
    int high = in.read_bits(24), low = in.read_bits(24);
    if (high < 0 || low < 0 || (std::uint64_t(high) << 24 | std::uint64_t(low)) != block_magic) return false;
    // Digit '9' allows 900,000 bytes per block. This limit bounds each write into _tt.
    _block_limit = static_cast<std::size_t>(digit - '0') * 100000;
    _tt.assign(_block_limit, 0);
    return true;
}

void decompressor::decode_block(bits& in)
{
    std::uint32_t stored_crc = take32(in);
    // Randomised blocks are a relic that no encoder has written for decades; they are refused.
    if (take(in, 1)) data_error();
    std::uint32_t original_pointer = take(in, 24);
    // An early refusal before the tables are read; the exact bound needs the block length and
    // follows below.
    if (original_pointer > _block_limit + 10) throw basic::algorithm_exception("bad bz2 original pointer");
    std::size_t length = read_symbols(in);
    if (original_pointer >= length) throw basic::algorithm_exception("bad bz2 original pointer");
    // The digest starts with all bits set and is complemented at the end. It covers the expanded
    // bytes that put sees, not the block's coded form.
    _crc = 0xFFFFFFFFu;
    write_block(length, original_pointer);
    _crc = ~_crc;
    if (_crc != stored_crc) throw basic::digest_exception("block digest mismatch, data is invalid");
}

std::size_t decompressor::read_symbols(bits& in)
{
    unsigned char byte_of[256];
    unsigned used = 0;
    // A two-level map of the bytes in use: one bit per range of 16, then 16 bits for each range
    // present. Byte 0x41 is bit 1 of range 4, counted from the top bit.
    std::uint32_t ranges = take(in, 16);
    for (int range = 0; range < 16; ++range) {
        if (!(ranges & (0x8000u >> range))) continue;
        std::uint32_t map = take(in, 16);
        for (int i = 0; i < 16; ++i)
            if (map & (0x8000u >> i)) byte_of[used++] = static_cast<unsigned char>(range * 16 + i);
    }
    if (used == 0) data_error();
    // The used bytes need used - 1 symbols, since the front one is coded as a run; two run symbols
    // and the end mark make used + 2.
    unsigned alphabet = used + 2;

    unsigned groups = take(in, 3);
    if (groups < 2 || groups > max_groups) data_error();
    unsigned selector_count = take(in, 15);
    if (selector_count == 0 || selector_count > max_selectors) data_error();
    std::vector<unsigned char> selectors(selector_count);
    unsigned char order[max_groups] = {0, 1, 2, 3, 4, 5};
    for (unsigned char& selector : selectors) {
        // Selectors are move-to-front coded, with the position in unary: bits 110 pick the third
        // table in order and move it to the front.
        unsigned j = 0;
        while (take(in, 1)) {
            if (++j >= groups) data_error();
        }
        unsigned char chosen = order[j];
        std::memmove(order + 1, order, j);
        order[0] = chosen;
        selector = chosen;
    }

    auto tables = std::make_unique<table[]>(groups);
    for (unsigned t = 0; t < groups; ++t) {
        unsigned char lengths[258];
        // Code lengths are sent as differences. Bit 0 accepts the current length, 10 adds one and
        // 11 subtracts one, so from 5 the bits 10100 give 7. The value carries over to the next
        // symbol.
        int current = static_cast<int>(take(in, 5));
        for (unsigned symbol = 0; symbol < alphabet; ++symbol) {
            for (;;) {
                if (current < 1 || current > 20) data_error();
                if (!take(in, 1)) break;
                current += take(in, 1) ? -1 : 1;
            }
            lengths[symbol] = static_cast<unsigned char>(current);
        }
        tables[t].construct(lengths, alphabet);
    }

    // Move-to-front over the used bytes, with runs of the front byte in bijective base 2.
    unsigned char front[256];
    // front holds indexes into byte_of, not bytes. Its first used entries stay a permutation of 0
    // to used - 1, so the unset part of byte_of is not reached.
    for (unsigned i = 0; i < 256; ++i) front[i] = static_cast<unsigned char>(i);
    std::uint32_t counts[256] = {};
    const unsigned end_of_block = used + 1;
    std::size_t length = 0;
    std::size_t run = 0;
    std::size_t run_weight = 1;
    unsigned group = 0, left_in_group = 0;
    for (;;) {
        if (left_in_group == 0) {
            if (group >= selector_count) data_error();
            left_in_group = group_size;
            ++group;
        }
        --left_in_group;
        unsigned symbol = static_cast<unsigned>(tables[selectors[group - 1]].decode(in));
        if (symbol <= 1) {
            // Stops an endless run before the weight can overflow.
            if (run_weight > _block_limit) data_error();
            // Symbol 0 adds the weight and symbol 1 twice the weight: the symbols 0, 1 give 1 + 2
            // * 2 = 5.
            run += run_weight << symbol;
            run_weight <<= 1;
            continue;
        }
        if (run) {
            // length never exceeds _block_limit, so the subtraction cannot wrap.
            if (run > _block_limit - length) data_error();
            unsigned char byte = byte_of[front[0]];
            counts[byte] += static_cast<std::uint32_t>(run);
            for (; run; --run) _tt[length++] = byte;
            run_weight = 1;
        }
        if (symbol == end_of_block) break;
        // The cast to unsigned above puts a negative decode result here as well.
        if (symbol > end_of_block) data_error();
        if (length >= _block_limit) data_error();
        unsigned index = symbol - 1;
        unsigned char moved = front[index];
        std::memmove(front + 1, front, index);
        front[0] = moved;
        unsigned char byte = byte_of[moved];
        ++counts[byte];
        _tt[length++] = byte;
    }

    // Inverse transform: each entry gets the position of its successor in its upper 24 bits.
    std::uint32_t start[256];
    // start[b] becomes the first sorted position of byte b. For the column "nnbaaa" a starts at 0,
    // b at 3 and n at 4.
    std::uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) start[b] = sum, sum += counts[b];
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(_tt[i] & 0xFF);
        // The OR leaves the low byte alone, so entries not yet visited can still be read.
        // Positions stay below 900,000 and fit the upper 24 bits.
        _tt[start[byte]++] |= static_cast<std::uint32_t>(i) << 8;
    }
    return length;
}

void decompressor::write_block(std::size_t length, std::uint32_t original_pointer)
{
    // Each entry holds a byte and the position of the next one. With "nnbaaa" and pointer 3 the
    // walk visits 2, 5, 1, 4, 0, 3 and yields "banana".
    std::uint32_t position = _tt[original_pointer] >> 8;
    int previous = -1;
    int same = 0;
    for (std::size_t i = 0; i < length; ++i) {
        position = _tt[position];
        unsigned char byte = static_cast<unsigned char>(position & 0xFF);
        position >>= 8;
        if (same == 4) {
            // After four equal bytes the next one counts further repeats.
            for (unsigned r = 0; r < byte; ++r) put(static_cast<unsigned char>(previous));
            same = 0;
            // No byte equals -1, so the byte after a count starts a new run even when it has the
            // same value. Four a's and a count of 3 give seven a's.
            previous = -1;
            continue;
        }
        if (byte == previous) {
            ++same;
        } else {
            same = 1;
            previous = byte;
        }
        put(byte);
    }
}

void decompressor::put(unsigned char byte)
{
    // Takes the top bit first, as bzip2 digests do; decode_block sets the start value.
    _crc = (_crc << 8) ^ crc::bzip2_digest::table()[(_crc >> 24) ^ byte];
    _out.push_back(static_cast<char>(byte));
    if (_out.size() >= output_chunk) flush();
}

void decompressor::flush()
{
    if (!_out.empty()) _sink->write(_out.data(), _out.size());
    _out.clear();
}

}  // namespace bzip2
