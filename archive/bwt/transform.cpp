/*
 * Sorts the rotations of a block by prefix doubling and writes the byte that precedes each one.
 * _order lists rotation starts in sorted order, and _class gives equal numbers to rotations that
 * are equal so far. For "banana" the output is "nnbaaa" and the returned rank is 3.
 */
#include "bwt/transform.h"

namespace bwt {

std::uint32_t transform::sort(const unsigned char* block, std::uint32_t length, unsigned char* output)
{
    if (length == 0) return 0;
    const std::uint32_t n = length;
    _order.resize(n), _next_order.resize(n), _class.resize(n), _next_class.resize(n);
    _count.assign(256, 0);
    // Rotations by their first byte, then by doubling prefixes: each round sorts by
    // (class of the first half, class of the second half) with two counting passes.
    for (std::uint32_t i = 0; i < n; ++i) ++_count[block[i]];
    for (std::uint32_t b = 1; b < 256; ++b) _count[b] += _count[b - 1];
    // Walking backwards keeps equal keys in their former order; the doubling rounds below depend
    // on this stability.
    for (std::uint32_t i = n; i-- > 0;) _order[--_count[block[i]]] = i;
    std::uint32_t classes = 1;
    _class[_order[0]] = 0;
    for (std::uint32_t i = 1; i < n; ++i) {
        if (block[_order[i]] != block[_order[i - 1]]) ++classes;
        _class[_order[i]] = classes - 1;
    }
    // A periodic block such as "abab" never reaches n classes, so the bound on half ends the loop.
    for (std::uint32_t half = 1; half < n && classes < n; half <<= 1) {
        // _order is already sorted by the first half bytes. Moving each start back by half,
        // cyclically, therefore lists rotations by their second half, and one stable pass on the
        // first half's class completes the round.
        for (std::uint32_t i = 0; i < n; ++i) _next_order[i] = _order[i] >= half ? _order[i] - half : _order[i] + n - half;
        _count.assign(classes, 0);
        for (std::uint32_t i = 0; i < n; ++i) ++_count[_class[_next_order[i]]];
        for (std::uint32_t c = 1; c < classes; ++c) _count[c] += _count[c - 1];
        for (std::uint32_t i = n; i-- > 0;) _order[--_count[_class[_next_order[i]]]] = _next_order[i];
        std::uint32_t fresh = 1;
        _next_class[_order[0]] = 0;
        for (std::uint32_t i = 1; i < n; ++i) {
            std::uint32_t a = _order[i], b = _order[i - 1];
            std::uint32_t a2 = a + half < n ? a + half : a + half - n, b2 = b + half < n ? b + half : b + half - n;
            if (_class[a] != _class[b] || _class[a2] != _class[b2]) ++fresh;
            _next_class[a] = fresh - 1;
        }
        _class.swap(_next_class);
        classes = fresh;
    }
    std::uint32_t original = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t p = _order[i];
        if (p == 0) original = i;
        // The byte before rotation 0 is the last of the block.
        output[i] = block[p == 0 ? n - 1 : p - 1];
    }
    return original;
}

}  // namespace bwt
