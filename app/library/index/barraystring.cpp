/*
 * Keeps strings in one block of slots, of which the first fCount are in use. Add is the way in for
 * new strings, also for copy assignment and DeepCopy, so the sorted order and the growth are
 * handled there alone.
 */
#include "barraystring.h"

#include <algorithm>
#include <cstring>
#include <utility>

BArrayString& BArrayString::operator=(const BArrayString& other)
{
    if (this == &other)
        return *this;
    Clear();
    fItems.reset();
    fCapacity = 0;
    // More than 16 strings get a block of exactly their number, so the Adds below never grow it;
    // fewer leave the first Add to allocate 16 slots.
    if (other.fCount > 16) {
        fItems = std::make_unique<BString[]>(other.fCount);
        fCapacity = other.fCount;
    }
    for (size_t i = 0; i < other.fCount; ++i)
        Add(other.fItems[i]);
    return *this;
}

// Zeroing the source's count and capacity along with its storage makes its next Add allocate
// afresh.
BArrayString::BArrayString(BArrayString&& other) noexcept
    : fSorted(other.fSorted), fCount(std::exchange(other.fCount, 0)), fCapacity(std::exchange(other.fCapacity, 0)),
      fItems(std::move(other.fItems))
{
}

BArrayString& BArrayString::operator=(BArrayString&& other) noexcept
{
    if (this != &other) {
        fSorted = other.fSorted;
        fCount = std::exchange(other.fCount, 0);
        fCapacity = std::exchange(other.fCapacity, 0);
        fItems = std::move(other.fItems);
    }
    return *this;
}

void BArrayString::Grow()
{
    // Called when the slots are full: capacity goes 0, 16, 24, 36, and from 8192 strings on rises
    // by 4096 each time.
    const size_t step = fCapacity == 0 ? 16 : std::min<size_t>(4096, fCount >= 16 ? fCount / 2 : 16);
    const size_t capacity = fCapacity == 0 ? 16 : fCount + step;
    auto items = std::make_unique<BString[]>(capacity);
    std::move(fItems.get(), fItems.get() + fCount, items.get());
    fItems = std::move(items);
    fCapacity = capacity;
}

void BArrayString::Add(const BString& given)
{
    // The text may be one of this array's own strings, which growing and
    // moving the slots would take from under it.
    const BString text(given);
    size_t position = fCount;
    // Binary search for the insertion point: adding "b" to "a", "c" tries "c" first, then "a", and
    // ends at position 1.
    if (fSorted) {
        size_t low = 0;
        size_t high = fCount;
        while (low < high) {
            const size_t middle = (low + high) / 2;
            const int order = std::strcmp(text.String(), fItems[middle].String());
            if (order == 0) {
                low = middle;
                break;
            }
            if (order < 0)
                high = middle;
            else
                low = middle + 1;
        }
        position = low;
    }
    if (fCount == fCapacity)
        Grow();
    // The tail moves one slot up, last string first, because source and target overlap.
    std::move_backward(fItems.get() + position, fItems.get() + fCount, fItems.get() + fCount + 1);
    fItems[position] = text;
    ++fCount;
}

void BArrayString::Clear()
{
    for (size_t i = 0; i < fCount; ++i)
        fItems[i] = BString();
    fCount = 0;
}

void BArrayString::SortWith(int (*compare)(const char* a, const char* b))
{
    std::sort(fItems.get(), fItems.get() + fCount,
              [compare](const BString& a, const BString& b) { return compare(a.String(), b.String()) < 0; });
}

BArrayString BArrayString::DeepCopy() const
{
    BArrayString copy(fSorted);
    for (size_t i = 0; i < fCount; ++i)
        copy.Add(fItems[i].DeepCopy());
    return copy;
}
