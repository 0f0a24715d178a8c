#include "huffman/encoder.h"

#include <algorithm>
#include <queue>

#include "basic/exception.h"

namespace huffman {

namespace {

struct node {
    std::uint64_t frequency;
    unsigned depth;
    int index;
};

struct heavier {
    bool operator()(const node& a, const node& b) const
    {
        if (a.frequency != b.frequency) return a.frequency > b.frequency;
        return a.depth > b.depth;
    }
};

}  // namespace

void encoder::init(unsigned symbols, const unsigned char* extra_bits, unsigned extra_base, unsigned longest)
{
    _symbols = symbols;
    _extra_bits = extra_bits;
    _extra_base = extra_base;
    _longest = longest;
    _frequency.assign(symbols, 0);
    _length.assign(symbols, 0);
    _code.assign(symbols, 0);
}

void encoder::begin()
{
    std::fill(_frequency.begin(), _frequency.end(), 0);
}

void encoder::make_tree()
{
    assign_lengths();
    assign_codes();
    _cost = 0;
    for (unsigned s = 0; s < _symbols; ++s) {
        if (!_frequency[s]) continue;
        unsigned extra = _extra_bits && s >= _extra_base ? _extra_bits[s - _extra_base] : 0;
        _cost += static_cast<std::uint64_t>(_frequency[s]) * (_length[s] + extra);
    }
}

void encoder::assign_lengths()
{
    std::fill(_length.begin(), _length.end(), 0);
    std::vector<unsigned> used;
    for (unsigned s = 0; s < _symbols; ++s)
        if (_frequency[s]) used.push_back(s);
    // Every code needs at least two symbols; add the cheapest stand-ins, as a
    // decoder would otherwise meet an incomplete code.
    while (used.size() < 2) {
        unsigned highest = used.empty() ? 0 : used.back();
        unsigned extra = used.empty() ? 1 : (highest < 2 ? highest + 1 : 0);
        if (std::find(used.begin(), used.end(), extra) != used.end()) extra = highest + 1;
        used.push_back(extra);
        std::sort(used.begin(), used.end());
    }

    // Build the tree over the used symbols; parents give depths.
    std::vector<int> parent(2 * used.size(), -1);
    std::priority_queue<node, std::vector<node>, heavier> heap;
    for (unsigned i = 0; i < used.size(); ++i) heap.push({std::max<std::uint64_t>(1, _frequency[used[i]]), 0, static_cast<int>(i)});
    int next = static_cast<int>(used.size());
    while (heap.size() > 1) {
        node a = heap.top();
        heap.pop();
        node b = heap.top();
        heap.pop();
        parent[a.index] = parent[b.index] = next;
        heap.push({a.frequency + b.frequency, std::max(a.depth, b.depth) + 1, next});
        ++next;
    }
    std::vector<unsigned> depth(next, 0);
    for (int i = next - 2; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

    std::vector<unsigned> lengths_of(used.size());
    for (unsigned i = 0; i < used.size(); ++i) lengths_of[i] = depth[i];
    limit_lengths(used, lengths_of);
    for (unsigned i = 0; i < used.size(); ++i) _length[used[i]] = static_cast<unsigned char>(lengths_of[i]);
}

// Lengths beyond the longest allowed are repaired as zlib does: take one code
// of the largest length below the maximum, make it two codes a bit longer,
// and drop one code of the maximum length; then hand the lengths out again,
// the longest to the least frequent symbols.
void encoder::limit_lengths(std::vector<unsigned>& used, std::vector<unsigned>& lengths_of)
{
    std::vector<unsigned> per_length(_longest + 1, 0);
    int overflow = 0;
    for (unsigned& len : lengths_of) {
        if (len > _longest) {
            len = _longest;
            ++overflow;
        }
        ++per_length[len];
    }
    if (overflow == 0) return;
    while (overflow > 0) {
        unsigned bits = _longest - 1;
        while (per_length[bits] == 0) --bits;
        --per_length[bits];
        per_length[bits + 1] += 2;
        --per_length[_longest];
        overflow -= 2;
    }
    std::vector<unsigned> order(used.size());
    for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
        std::uint32_t fa = _frequency[used[a]], fb = _frequency[used[b]];
        if (fa != fb) return fa < fb;
        return lengths_of[a] > lengths_of[b];
    });
    unsigned k = 0;
    for (unsigned len = _longest; len >= 1; --len)
        for (unsigned n = 0; n < per_length[len]; ++n) lengths_of[order[k++]] = len;
}

void encoder::assign_codes()
{
    std::vector<std::uint32_t> per_length(_longest + 2, 0);
    for (unsigned s = 0; s < _symbols; ++s)
        if (_length[s]) ++per_length[_length[s]];
    std::vector<std::uint32_t> next_code(_longest + 2, 0);
    std::uint32_t code = 0;
    std::uint64_t space = 0;
    for (unsigned len = 1; len <= _longest; ++len) {
        code = (code + per_length[len - 1]) << 1;
        next_code[len] = code;
        space += static_cast<std::uint64_t>(per_length[len]) << (_longest - len);
    }
    if (space != (std::uint64_t(1) << _longest)) throw basic::algorithm_exception("invalid Huffman codeword size set");
    for (unsigned s = 0; s < _symbols; ++s) {
        unsigned len = _length[s];
        if (!len) continue;
        std::uint32_t c = next_code[len]++;
        std::uint32_t reversed = 0;
        for (unsigned b = 0; b < len; ++b) reversed |= ((c >> b) & 1u) << (len - 1 - b);
        _code[s] = reversed;
    }
}

}  // namespace huffman
