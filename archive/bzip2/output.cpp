/*
 * Compresses bytes into one bzip2 stream. write gathers equal bytes into runs, add_run puts them
 * into _block in short form, and compress_block sorts a full block and has code_block write it
 * with Huffman tables. Bits pass through put_bits into _pending, which drain hands to the sink.
 * begin() must come before the first write, and end() codes the last block and closes the stream
 * with the combined digest.
 */
#include "bzip2/output.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "basic/exception.h"
#include "crc/bzip2_crc.h"

namespace bzip2 {

namespace {

constexpr std::size_t output_buffer = 65536;
constexpr unsigned group_size = 50;
constexpr unsigned max_code_length = 20;
constexpr int refinement_passes = 4;

// Maps -1 to level 5 and clamps the rest: 0 becomes 1 and 12 becomes 9.
int level_of(int level)
{
    if (level == -1) return 5;
    if (level < 1) return 1;
    return std::min(level, 9);
}

// Huffman code lengths of at most max_length bits; when a length runs over, the
// frequencies are halved (f / 2 + 1) and the tree is built again.
void make_code_lengths(unsigned char* lengths, const std::uint32_t* frequencies, unsigned alphabet, unsigned max_length)
{
    std::vector<std::uint64_t> weight(alphabet);
    // An unused symbol counts as 1, so each table has a code for the whole alphabet and any group
    // can pick any table.
    for (unsigned i = 0; i < alphabet; ++i) weight[i] = frequencies[i] ? frequencies[i] : 1;
    for (;;) {
        struct node {
            std::uint64_t weight;
            int parent;
        };
        std::vector<node> nodes;
        using item = std::pair<std::uint64_t, int>;
        // A min-heap: the two lightest nodes are joined until one root is left. Ties go to the
        // lower index, which keeps the result repeatable.
        std::priority_queue<item, std::vector<item>, std::greater<item>> heap;
        for (unsigned i = 0; i < alphabet; ++i) nodes.push_back({weight[i], -1}), heap.push({weight[i], static_cast<int>(i)});
        while (heap.size() > 1) {
            item a = heap.top();
            heap.pop();
            item b = heap.top();
            heap.pop();
            int joined = static_cast<int>(nodes.size());
            nodes.push_back({a.first + b.first, -1});
            nodes[static_cast<std::size_t>(a.second)].parent = joined;
            nodes[static_cast<std::size_t>(b.second)].parent = joined;
            heap.push({a.first + b.first, joined});
        }
        bool too_long = false;
        for (unsigned i = 0; i < alphabet; ++i) {
            unsigned depth = 0;
            // The depth of a leaf, counted up to the root, is its code length.
            for (int at = nodes[i].parent; at >= 0; at = nodes[static_cast<std::size_t>(at)].parent) ++depth;
            lengths[i] = static_cast<unsigned char>(std::max(depth, 1u));
            too_long = too_long || depth > max_length;
        }
        if (!too_long) return;
        // Halving flattens the weights and so the tree: 1000 against 1 becomes 501 against 1. The
        // added 1 keeps weights above zero.
        for (std::uint64_t& w : weight) w = w / 2 + 1;
    }
}

}  // namespace

output::output(nio::output& sink, int level)
    : filter_output(sink), _level(level_of(level)), _block_limit(static_cast<std::size_t>(_level) * 100000 - 19)
{
}

void output::begin()
{
    _block.clear();
    _block.reserve(_block_limit);
    // No byte equals -1, so the first byte written opens a new run, and add_run returns at once
    // for the empty one before it.
    _run_byte = -1;
    _run_length = 0;
    _block_crc = 0xFFFFFFFFu;
    _combined_crc = 0;
    _header_written = false;
    _finalized = false;
    _bit_buffer = 0;
    _bit_count = 0;
    _pending.clear();
}

void output::write(const char* bytes, std::size_t n)
{
    if (_finalized) throw basic::algorithm_exception("bzip2 output output already finalized");
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        // A run is cut at 255 bytes, which is stored as 4 bytes and a count of 251.
        if (static_cast<int>(byte) != _run_byte || _run_length == 255) {
            add_run();
            _run_byte = byte;
            _run_length = 0;
        }
        ++_run_length;
    }
    _position += n;
}

// Runs of 4 to 255 equal bytes go into the block as 4 bytes and a count.
void output::add_run()
{
    if (_run_length == 0) return;
    // A run takes at most 5 bytes. Compressing comes before the digest update below, because
    // compress_block closes the digest of the old block and this run belongs to the next.
    if (_block.size() + 5 > _block_limit) {
        compress_block();
    }
    unsigned char byte = static_cast<unsigned char>(_run_byte);
    const std::uint32_t* table = crc::bzip2_digest::table();
    // The digest covers the original bytes, not the shortened run.
    for (unsigned i = 0; i < _run_length; ++i) _block_crc = (_block_crc << 8) ^ table[(_block_crc >> 24) ^ byte];
    if (_run_length < 4) {
        _block.insert(_block.end(), _run_length, byte);
    } else {
        _block.insert(_block.end(), 4, byte);
        // The count is written even when it is zero, since the decoder takes whatever follows four
        // equal bytes as a count. Ten equal bytes become 4 bytes and a 6.
        _block.push_back(static_cast<unsigned char>(_run_length - 4));
    }
    _run_length = 0;
}

void output::put_bits(int count, std::uint32_t value)
{
    // count must stay below 32 for the shift in the mask. Callers pass at most 24, and at most 7
    // bits are left over from earlier calls.
    _bit_buffer = (_bit_buffer << count) | (value & ((1u << count) - 1));
    _bit_count += count;
    while (_bit_count >= 8) {
        _bit_count -= 8;
        // The cast keeps the low 8 bits, so bits already sent may remain above them in the buffer.
        _pending.push_back(static_cast<char>(_bit_buffer >> _bit_count));
    }
}

void output::put_stream_header()
{
    if (_header_written) return;
    _pending += "BZh";
    _pending.push_back(static_cast<char>('0' + _level));
    _header_written = true;
}

void output::drain(bool all)
{
    if (_pending.size() >= output_buffer || (all && !_pending.empty())) {
        _sink->write(_pending.data(), _pending.size());
        _pending.clear();
    }
}

void output::compress_block()
{
    // Comes before the test for an empty block, so that empty input still gets a stream header
    // from end().
    put_stream_header();
    if (_block.empty()) return;
    std::uint32_t crc = ~_block_crc;
    _last_column.resize(_block.size());
    std::uint32_t original = _sorter.sort(_block.data(), static_cast<std::uint32_t>(_block.size()), _last_column.data());
    put_bits(24, 0x314159), put_bits(24, 0x265359);
    put_bits(16, crc >> 16), put_bits(16, crc & 0xFFFF);
    put_bits(1, 0);  // not randomised
    put_bits(24, original);
    code_block(_last_column.data(), original);
    // The same rotate and XOR as in the decompressor, taken in block order.
    _combined_crc = ((_combined_crc << 1) | (_combined_crc >> 31)) ^ crc;
    _block.clear();
    _block_crc = 0xFFFFFFFFu;
    drain(false);
}

void output::code_block(const unsigned char* last_column, std::uint32_t)
{
    const std::size_t length = _block.size();
    bool used[256] = {};
    // The last column holds the same bytes as the block, only in another order, so it serves to
    // find the bytes in use.
    for (std::size_t i = 0; i < length; ++i) used[last_column[i]] = true;
    unsigned char sequence_of[256];
    unsigned used_count = 0;
    for (int b = 0; b < 256; ++b)
        if (used[b]) sequence_of[b] = static_cast<unsigned char>(used_count++);
    const unsigned alphabet = used_count + 2;
    const std::uint16_t end_of_block = static_cast<std::uint16_t>(used_count + 1);

    // Move-to-front, with runs of zeros in bijective base 2 (symbols 0 and 1).
    std::vector<std::uint16_t> symbols;
    symbols.reserve(length + 1);
    std::uint32_t frequencies[258] = {};
    unsigned char front[256];
    for (unsigned i = 0; i < 256; ++i) front[i] = static_cast<unsigned char>(i);
    std::uint32_t zeros = 0;
    auto put_zero_run = [&] {
        while (zeros > 0) {
            // The decrement makes the base 2 digits bijective. Five zeros give 4, symbol 0, then
            // 2; next 1, symbol 1, then 0. The decoder adds 1 + 4 and gets 5 back.
            --zeros;
            std::uint16_t symbol = static_cast<std::uint16_t>(zeros & 1);
            symbols.push_back(symbol), ++frequencies[symbol];
            zeros >>= 1;
        }
    };
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char s = sequence_of[last_column[i]];
        unsigned j = 0;
        while (front[j] != s) ++j;
        if (j == 0) {
            ++zeros;
            continue;
        }
        // The pending run must go out before this symbol, as the decoder expands runs in stream
        // order.
        put_zero_run();
        std::memmove(front + 1, front, j);
        front[0] = s;
        // Symbols 0 and 1 belong to runs, so position 1 becomes symbol 2.
        symbols.push_back(static_cast<std::uint16_t>(j + 1)), ++frequencies[j + 1];
    }
    put_zero_run();
    symbols.push_back(end_of_block), ++frequencies[end_of_block];

    const std::size_t count = symbols.size();
    // More symbols justify more tables, as each table costs space in the block; the format allows
    // 2 to 6.
    const unsigned groups = count < 200 ? 2 : count < 600 ? 3 : count < 1200 ? 4 : count < 2400 ? 5 : 6;
    // These are only starting costs: 15 for symbols outside a table's share and 0, set below, for
    // those inside. The first refinement pass replaces them with real code lengths.
    std::vector<std::vector<unsigned char>> lengths(groups, std::vector<unsigned char>(alphabet, 15));
    // Initial partition: each table gets an even share of the symbol frequencies.
    {
        std::size_t remaining = count;
        unsigned start = 0;
        for (unsigned part = groups; part > 0; --part) {
            std::size_t target = remaining / part, sum = 0;
            unsigned end = start;
            while (sum < target && end < alphabet) sum += frequencies[end++];
            // Every second share between the first and the last gives its final symbol back, if it
            // has more than one, to offset the overshoot of the loop above.
            if (end > start + 1 && part != groups && part != 1 && (groups - part) % 2 == 1) sum -= frequencies[--end];
            for (unsigned v = start; v < end; ++v) lengths[part - 1][v] = 0;
            remaining -= sum;
            start = end;
        }
    }
    // Rounds up: 120 symbols make 3 groups, the last with 20.
    const std::size_t group_count = (count + group_size - 1) / group_size;
    std::vector<unsigned char> selectors(group_count);
    // Each pass gives every group its cheapest table, then rebuilds each table from the groups
    // that chose it. The final selectors come from the lengths before the last rebuild, which
    // affects size but not correctness.
    for (int pass = 0; pass < refinement_passes; ++pass) {
        std::vector<std::vector<std::uint32_t>> table_frequencies(groups, std::vector<std::uint32_t>(alphabet, 0));
        for (std::size_t g = 0; g < group_count; ++g) {
            std::size_t first = g * group_size, last = std::min(count, first + group_size);
            unsigned best = 0;
            std::uint64_t best_cost = ~std::uint64_t(0);
            for (unsigned t = 0; t < groups; ++t) {
                std::uint64_t cost = 0;
                for (std::size_t i = first; i < last; ++i) cost += lengths[t][symbols[i]];
                // The strict comparison gives a tie to the lower table number.
                if (cost < best_cost) best_cost = cost, best = t;
            }
            selectors[g] = static_cast<unsigned char>(best);
            for (std::size_t i = first; i < last; ++i) ++table_frequencies[best][symbols[i]];
        }
        for (unsigned t = 0; t < groups; ++t) make_code_lengths(lengths[t].data(), table_frequencies[t].data(), alphabet, max_code_length);
    }

    std::vector<std::vector<std::uint32_t>> codes(groups, std::vector<std::uint32_t>(alphabet, 0));
    for (unsigned t = 0; t < groups; ++t) {
        // Canonical codes: shorter ones first, in symbol order within a length. Lengths 1, 2, 2
        // give 0, 10, 11. The decoder can rebuild them from the lengths alone, so this order must
        // not change.
        std::uint32_t code = 0;
        for (unsigned length_bits = 1; length_bits <= max_code_length; ++length_bits) {
            for (unsigned v = 0; v < alphabet; ++v)
                if (lengths[t][v] == length_bits) codes[t][v] = code++;
            code <<= 1;
        }
    }

    std::uint32_t ranges = 0;
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < 16; ++i)
            if (used[r * 16 + i]) ranges |= 0x8000u >> r;
    put_bits(16, ranges);
    for (int r = 0; r < 16; ++r) {
        // A range without used bytes has no map of its own; its zero bit above says so.
        if (!(ranges & (0x8000u >> r))) continue;
        std::uint32_t map = 0;
        for (int i = 0; i < 16; ++i)
            if (used[r * 16 + i]) map |= 0x8000u >> i;
        put_bits(16, map);
    }
    put_bits(3, groups);
    put_bits(15, static_cast<std::uint32_t>(group_count));
    unsigned char order[6] = {0, 1, 2, 3, 4, 5};
    for (unsigned char selector : selectors) {
        // Each selector is sent as its move-to-front position in unary, so repeating the previous
        // table costs a single 0 bit.
        unsigned j = 0;
        while (order[j] != selector) ++j;
        std::memmove(order + 1, order, j);
        order[0] = selector;
        for (unsigned k = 0; k < j; ++k) put_bits(1, 1);
        put_bits(1, 0);
    }
    for (unsigned t = 0; t < groups; ++t) {
        // The first length is sent in 5 bits and the others as steps from the one before: 10 for
        // one longer, 11 for one shorter, 0 to accept.
        int current = lengths[t][0];
        put_bits(5, static_cast<std::uint32_t>(current));
        for (unsigned v = 0; v < alphabet; ++v) {
            while (current < lengths[t][v]) put_bits(2, 2), ++current;
            while (current > lengths[t][v]) put_bits(2, 3), --current;
            put_bits(1, 0);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The table changes every 50 symbols, in step with the decoder's own count. The end mark
        // is the last symbol and counts in its group.
        unsigned t = selectors[i / group_size];
        std::uint16_t symbol = symbols[i];
        put_bits(lengths[t][symbol], codes[t][symbol]);
    }
}

// Bytes still in _block or in the open run, and up to 7 bits in _bit_buffer, stay here until later
// calls move them on.
void output::flush()
{
    // Blocks are independent only when complete, so a flush hands on whole bytes coded so far.
    drain(true);
}

void output::end()
{
    if (_finalized) return;
    // The open run must enter the block before the last block is coded; add_run may itself
    // compress a full block first.
    add_run();
    compress_block();
    put_bits(24, 0x177245), put_bits(24, 0x385090);
    put_bits(16, _combined_crc >> 16), put_bits(16, _combined_crc & 0xFFFF);
    // Pads the last byte with zero bits: with 3 bits left, 5 are added. Without this they would
    // stay in the buffer.
    if (_bit_count > 0) put_bits(8 - _bit_count, 0);
    drain(true);
    _sink->write(nullptr, 0);
    // From here write() throws and a second end() does nothing, until begin() resets the state.
    _finalized = true;
}

}  // namespace bzip2
