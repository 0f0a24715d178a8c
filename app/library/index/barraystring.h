#pragma once
#include "bstring.h"  // held by value

#include <cstddef>
#include <memory>

// An array of strings that can keep itself sorted by strcmp. It grows by half
// its count (16 slots while it holds fewer than 16), at most 4096 slots at a time.
class BArrayString {
public:
    explicit BArrayString(bool sorted = false) : fSorted(sorted) {}
    BArrayString(const BArrayString& other) { *this = other; }
    BArrayString& operator=(const BArrayString& other);
    // The source is left empty and usable.
    BArrayString(BArrayString&& other) noexcept;
    BArrayString& operator=(BArrayString&& other) noexcept;

    size_t Count() const { return fCount; }
    size_t Capacity() const { return fCapacity; }
    const BString& operator[](size_t i) const { return fItems[i]; }
    bool IsSorted() const { return fSorted; }

    // At the end, or in strcmp order when sorted (an equal string goes before
    // the equal one found).
    void Add(const BString& text);
    void Clear();
    // Sorts in place by `compare` of two texts, negative when a comes first.
    void SortWith(int (*compare)(const char* a, const char* b));
    // Every string with a private buffer: an array handed to another thread
    // must be one made this way, so that no count is shared between threads.
    BArrayString DeepCopy() const;

private:
    void Grow();

    bool fSorted = false;
    size_t fCount = 0;
    size_t fCapacity = 0;
    std::unique_ptr<BString[]> fItems;
};
