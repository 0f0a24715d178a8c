/*
 * Keeps item pointers in one contiguous array that doubles when full, with two pieces of state
 * beside it: fSorted tells Find whether it must sort before bisecting, and fTop is an index for
 * stack use. Single additions get their slot from MakeRoomForOne, while InsertItemsAt sizes the
 * array itself; removals close the gap through RemoveSlot. Find, and Remove with a comparison, may
 * reorder the list, so an index held by a caller need not survive those calls.
 */
#include "pf_arraylist.h"

#include "pf_string.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kInitialCapacity = 4;

} // namespace

PF_ArrayList::PF_ArrayList()
    : fCount(0), fCapacity(kInitialCapacity), fItems(new void*[kInitialCapacity]), fSorted(true), fTop(0)
{
}

// Delegates first, so that a valid array exists before the assignment writes to it.
PF_ArrayList::PF_ArrayList(const PF_ArrayList& other) : PF_ArrayList()
{
    *this = other;
}

PF_ArrayList::~PF_ArrayList()
{
    delete[] fItems;
}

PF_ArrayList& PF_ArrayList::operator=(const PF_ArrayList& other)
{
    // Without this check Clear would empty the source as well.
    if (this == &other)
        return *this;
    Clear();
    for (int i = 0; i < other.fCount; ++i)
        Add(other.fItems[i]);
    // Copied after the loop, because each Add overwrites fSorted; fTop was zeroed by Clear.
    fSorted = other.fSorted;
    fTop = other.fTop;
    return *this;
}

const char* PF_ArrayList::ClassName() const
{
    return "PF_ArrayList";
}

bool PF_ArrayList::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_ArrayList") == 0 || PF_Object::IsSubClassOf(name));
}

const char* PF_ArrayList::Description()
{
    PF_String& description = DescriptionString();
    description = PF_String::StringWithFormat("%s (%p) {", ClassName(), static_cast<void*>(this));
    description += "\n";
    for (int i = 0; i < fCount; ++i) {
        if (i > 0)
            description += ",\n";
        description += PF_String::StringWithFormat("[ %p ]", fItems[i]);
    }
    description += "\n}";
    return description.Buffer();
}

void* PF_ArrayList::ItemAt(int i) const
{
    return (i >= 0 && i < fCount) ? fItems[i] : nullptr;
}

void PF_ArrayList::Clear()
{
    // Only the count drops: the array and its capacity stay for reuse.
    fCount = 0;
    fSorted = true;
    fTop = 0;
}

// Replaces the array by one of `newCapacity` slots; false when it cannot be
// allocated, leaving the list as it was.
bool PF_ArrayList::GrowTo(int newCapacity)
{
    void** items = new (std::nothrow) void*[static_cast<size_t>(newCapacity)];
    if (!items)
        return false;
    if (fCount > 0)
        std::memcpy(items, fItems, sizeof(void*) * static_cast<size_t>(fCount));
    delete[] fItems;
    fItems = items;
    fCapacity = newCapacity;
    return true;
}

// Capacity runs 4, 8, 16 and so on. Past INT_MAX / 2 doubling would overflow, so it goes to
// INT_MAX, and a full list of that size refuses more.
bool PF_ArrayList::MakeRoomForOne()
{
    if (fCount < fCapacity)
        return true;
    if (fCapacity == INT_MAX)
        return false;
    return GrowTo(fCapacity > INT_MAX / 2 ? INT_MAX : fCapacity * 2);
}

int PF_ArrayList::Add(void* item)
{
    if (!MakeRoomForOne())
        return -1;
    fItems[fCount++] = item;
    // A lone item is in order; after any further one the order is unknown, so the next Find sorts.
    fSorted = fCount == 1;
    return fCount - 1;
}

int PF_ArrayList::Add(void* item, int index)
{
    if (index < 0 || index >= fCount)
        return Add(item);
    if (!MakeRoomForOne())
        return -1;
    // Opens the gap from the tail: adding X at 1 to A, B, C gives A, X, B, C. The ranges overlap,
    // hence memmove.
    std::memmove(fItems + index + 1, fItems + index, sizeof(void*) * static_cast<size_t>(fCount - index));
    fItems[index] = item;
    ++fCount;
    fSorted = fCount == 1;
    return index;
}

void PF_ArrayList::Add(PF_ArrayList& other, bool)
{
    const int count = other.fCount;  // `other` may be this list
    // Reads other.fItems afresh on each pass, since adding to the same list may replace the array.
    for (int i = 0; i < count; ++i)
        Add(other.fItems[i]);
}

void PF_ArrayList::AddIfUnique(void* item)
{
    for (int i = 0; i < fCount; ++i)
        if (fItems[i] == item)
            return;
    Add(item);
}

void PF_ArrayList::Add(void* item, PFCompareProc compare)
{
    Add(item);
    if (compare)
        Sort(compare);
}

bool PF_ArrayList::AddIfUnique(void* item, PFCompareProc compare, bool sort)
{
    // Find may sort the list even when the item is then rejected. With a null compare it returns
    // -1, so the item is added unchecked.
    if (Find(item, 0, fCount - 1, compare) >= 0)
        return false;
    Add(item);
    if (compare && sort)
        Sort(compare);
    return true;
}

void PF_ArrayList::InsertItemsAt(int index, PF_ArrayList& other)
{
    if (index < 0 || index >= fCount) {
        Add(other, false);
        return;
    }
    const int n = other.fCount;
    // The second test keeps fCount + n below from overflowing.
    if (n == 0 || n > INT_MAX - fCount)
        return;
    // Copy first: `other` may be this list, whose array is about to move.
    void** inserted = new (std::nothrow) void*[static_cast<size_t>(n)];
    if (!inserted)
        return;
    std::memcpy(inserted, other.fItems, sizeof(void*) * static_cast<size_t>(n));
    const int doubled = fCapacity > INT_MAX / 2 ? INT_MAX : fCapacity * 2;
    // Grows to the larger of double and needed: with capacity 4, 3 items and 6 to insert, doubling
    // gives 8 but 9 are needed, so 9 it is.
    if (fCount + n >= fCapacity && !GrowTo(doubled > fCount + n ? doubled : fCount + n)) {
        delete[] inserted;
        return;
    }
    std::memmove(fItems + index + n, fItems + index, sizeof(void*) * static_cast<size_t>(fCount - index));
    std::memcpy(fItems + index, inserted, sizeof(void*) * static_cast<size_t>(n));
    delete[] inserted;
    fCount += n;
    fSorted = fCount < 2;
    // Keeps fTop on the same item: fTop 2 with 3 items inserted at 1 becomes 5.
    if (fTop >= index)
        fTop += n;
}

// fSorted does not record which comparison ordered the list, so compare must agree with the last
// sort. Among items that compare equal, whichever the bisection meets first is returned.
int PF_ArrayList::Find(void* item, int lo, int hi, PFCompareProc compare)
{
    if (!compare)
        return -1;
    if (!fSorted)
        Sort(compare);
    if (lo < 0)
        lo = 0;
    if (hi >= fCount)
        hi = fCount - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        // The comparison expects slot addresses, so the sought pointer is passed by its own
        // address.
        const int r = compare(&fItems[mid], &item);
        if (r == 0)
            return mid;
        if (r < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The index must be in range. Closing the gap keeps the remaining order, so fSorted stands; fTop
// drops by one when the removed slot is at or below it, but not under 0.
void PF_ArrayList::RemoveSlot(int index)
{
    std::memmove(fItems + index, fItems + index + 1, sizeof(void*) * static_cast<size_t>(fCount - index - 1));
    --fCount;
    if (fTop >= index && fTop > 0)
        --fTop;
}

// With a comparison this removes the match Find reports, or returns -1; without one it removes the
// first identical pointer, or returns the unchanged fCount on a miss.
int PF_ArrayList::Remove(void* item, PFCompareProc compare)
{
    if (compare) {
        const int index = Find(item, 0, fCount - 1, compare);
        if (index >= 0)
            RemoveSlot(index);
        return index;
    }
    for (int i = 0; i < fCount; ++i) {
        if (fItems[i] == item) {
            RemoveSlot(i);
            return i;
        }
    }
    return fCount;
}

void* PF_ArrayList::RemoveAt(int index)
{
    if (index < 0 || index >= fCount)
        return nullptr;
    void* item = fItems[index];
    RemoveSlot(index);
    return item;
}

void PF_ArrayList::RemoveItems(PF_ArrayList& other, PFCompareProc)
{
    // Removing while walking the same list would shift items under the loop index.
    if (&other == this) {
        Clear();
        return;
    }
    for (int i = 0; i < other.fCount; ++i)
        Remove(other.fItems[i], nullptr);
}

void PF_ArrayList::Push(void* item)
{
    // The first push leaves fTop at 0; pushing A, B, C onto an empty list takes it through 0, 1,
    // 2.
    if (fCount > 0)
        ++fTop;
    Add(item);
}

// Shifts only the slots between the two positions, and `to` is the item's final index: Move(0, 2)
// on A, B, C, D gives B, C, A, D.
void PF_ArrayList::Move(int from, int to)
{
    if (from < 0 || from >= fCount || to < 0 || to >= fCount)
        return;
    void* item = fItems[from];
    if (from < to)
        std::memmove(fItems + from, fItems + from + 1, sizeof(void*) * static_cast<size_t>(to - from));
    else
        std::memmove(fItems + to + 1, fItems + to, sizeof(void*) * static_cast<size_t>(from - to));
    fItems[to] = item;
    fSorted = false;
}

void PF_ArrayList::Sort(PFCompareProc compare)
{
    if (fCount > 1)
        std::qsort(fItems, static_cast<size_t>(fCount), sizeof(void*), compare);
    fSorted = true;
}

// Marks the list sorted too, so a later Find bisects this order without sorting again.
void PF_ArrayList::SortWithContext(PFCompareWithContextProc compare, void* context)
{
    if (fCount > 1)
        qsort_r(fItems, static_cast<size_t>(fCount), sizeof(void*), compare, context);
    fSorted = true;
}
