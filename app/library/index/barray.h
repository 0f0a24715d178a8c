#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

// A growable array of values that grows by a fixed step: a full array gets room
// for capacity + step + 1 elements.
template <typename T>
class BArray {
public:
    explicit BArray(size_t growthStep = 4, size_t initialCapacity = 8)
        : fGrowthStep(growthStep), fCapacity(initialCapacity),
          fItems(initialCapacity ? std::make_unique<T[]>(initialCapacity) : nullptr)
    {
    }
    BArray(const BArray& other) : fGrowthStep(other.fGrowthStep) { *this = other; }
    BArray& operator=(const BArray& other)
    {
        if (this == &other)
            return *this;
        fItems = other.fCapacity ? std::make_unique<T[]>(other.fCapacity) : nullptr;
        std::copy(other.fItems.get(), other.fItems.get() + other.fCount, fItems.get());
        fCapacity = other.fCapacity;
        fCount = other.fCount;
        return *this;
    }
    // The source is left empty and usable.
    BArray(BArray&& other) noexcept
        : fGrowthStep(other.fGrowthStep), fCapacity(std::exchange(other.fCapacity, 0)),
          fCount(std::exchange(other.fCount, 0)), fItems(std::move(other.fItems))
    {
    }
    BArray& operator=(BArray&& other) noexcept
    {
        if (this != &other) {
            fGrowthStep = other.fGrowthStep;
            fCapacity = std::exchange(other.fCapacity, 0);
            fCount = std::exchange(other.fCount, 0);
            fItems = std::move(other.fItems);
        }
        return *this;
    }

    size_t Count() const { return fCount; }
    size_t Capacity() const { return fCapacity; }
    T& operator[](size_t i) { return fItems[i]; }
    const T& operator[](size_t i) const { return fItems[i]; }
    T* begin() { return fItems.get(); }
    T* end() { return fItems.get() + fCount; }
    const T* begin() const { return fItems.get(); }
    const T* end() const { return fItems.get() + fCount; }

    void Append(const T& value)
    {
        if (fCount < fCapacity) {
            fItems[fCount++] = value;
            return;
        }
        T copy(value);  // the value may be one of the elements the growth moves
        Reallocate(fCapacity + fGrowthStep + 1);
        fItems[fCount++] = std::move(copy);
    }

    // New storage of `n` default elements; the old elements are dropped, not copied.
    void Resize(size_t n)
    {
        if (n == fCapacity && n != 0)
            return;
        fItems = n ? std::make_unique<T[]>(n) : nullptr;
        fCapacity = n;
        fCount = std::min(n, fCount);
    }

    // Removes the first equal element; the storage shrinks to the count once the
    // array is at most half full.
    void RemoveItem(const T& value)
    {
        T* found = std::find(begin(), end(), value);
        if (found == end())
            return;
        const size_t oldCount = fCount;
        std::move(found + 1, end(), found);
        --fCount;
        if (oldCount <= fCapacity / 2)
            Reallocate(fCount);
    }

    // Empties the array and keeps its storage.
    void Clear()
    {
        for (size_t i = 0; i < fCount; ++i)
            fItems[i] = T();
        fCount = 0;
    }

private:
    void Reallocate(size_t capacity)
    {
        std::unique_ptr<T[]> items = capacity ? std::make_unique<T[]>(capacity) : nullptr;
        std::move(begin(), end(), items.get());
        fItems = std::move(items);
        fCapacity = capacity;
    }

    size_t fGrowthStep;
    size_t fCapacity = 0;
    size_t fCount = 0;
    std::unique_ptr<T[]> fItems;
};
