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

    unsigned deepest = 0;
    std::vector<unsigned> lengths_of(used.size());
    for (unsigned i = 0; i < used.size(); ++i) deepest = std::max(deepest, lengths_of[i] = depth[i]);
    if (deepest > _longest) limit_lengths(used, lengths_of);
    for (unsigned i = 0; i < used.size(); ++i) _length[used[i]] = static_cast<unsigned char>(lengths_of[i]);
}

// The optimal code whose lengths stay within the longest allowed, by package-merge:
// each round pairs the cheapest items of the last list into packages and merges
// them with the leaves; after longest - 1 rounds, a leaf's code length is the
// number of times it appears in the cheapest 2n - 2 items. Right for any
// frequencies, unlike repairs that guess how deep the clamped leaves were.
// Only called when the plain Huffman tree is too deep, which is rare.
void encoder::limit_lengths(const std::vector<unsigned>& used, std::vector<unsigned>& lengths_of)
{
    struct item {
        std::uint64_t weight;
        int first, second;  // two items of the previous list, or first = -1 and second the leaf
    };
    const unsigned n = static_cast<unsigned>(used.size());
    std::vector<unsigned> leaves(n);
    for (unsigned i = 0; i < n; ++i) leaves[i] = i;
    auto weight = [&](unsigned leaf) { return std::max<std::uint64_t>(1, _frequency[used[leaf]]); };
    std::stable_sort(leaves.begin(), leaves.end(), [&](unsigned a, unsigned b) { return weight(a) < weight(b); });

    std::vector<item> pool;
    pool.reserve(2 * n * _longest);
    std::vector<int> list;
    for (unsigned leaf : leaves) {
        list.push_back(static_cast<int>(pool.size()));
        pool.push_back({weight(leaf), -1, static_cast<int>(leaf)});
    }
    for (unsigned round = 1; round < _longest; ++round) {
        std::vector<int> merged;
        merged.reserve(n + list.size() / 2);
        unsigned next_leaf = 0;
        for (std::size_t p = 0; p + 1 < list.size(); p += 2) {
            std::uint64_t package = pool[list[p]].weight + pool[list[p + 1]].weight;
            for (; next_leaf < n && pool[next_leaf].weight <= package; ++next_leaf) merged.push_back(static_cast<int>(next_leaf));
            merged.push_back(static_cast<int>(pool.size()));
            pool.push_back({package, list[p], list[p + 1]});
        }
        for (; next_leaf < n; ++next_leaf) merged.push_back(static_cast<int>(next_leaf));
        list = std::move(merged);
    }

    std::fill(lengths_of.begin(), lengths_of.end(), 0);
    std::vector<int> pending(list.begin(), list.begin() + (2 * n - 2));
    while (!pending.empty()) {
        const item& it = pool[pending.back()];
        pending.pop_back();
        if (it.first < 0) {
            ++lengths_of[it.second];
        } else {
            pending.push_back(it.first);
            pending.push_back(it.second);
        }
    }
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
