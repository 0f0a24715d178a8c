#include "pf_stringlist.h"

#include "pf_string.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr int kInitialCapacity = 4;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

bool ComesBefore(const PF_String* a, const PF_String* b)
{
    return std::strcmp(a->Buffer(), b->Buffer()) < 0;
}

} // namespace

PF_StringList::PF_StringList() : fCount(0), fCapacity(0), fSorted(true), fItems(nullptr)
{
    ExpandList(kInitialCapacity);
}

PF_StringList::PF_StringList(const PF_StringList& other)
    : PF_Object(other), fCount(0), fCapacity(0), fSorted(other.fSorted), fItems(nullptr)
{
    fItems = new PF_String*[static_cast<size_t>(other.fCapacity)]();
    fCapacity = other.fCapacity;
    for (; fCount < other.fCount; ++fCount)
        fItems[fCount] = new PF_String(*other.fItems[fCount]);
}

PF_StringList& PF_StringList::operator=(const PF_StringList& other)
{
    if (this == &other)
        return *this;
    PF_StringList copy(other);
    PF_Object::operator=(other);
    std::swap(fCount, copy.fCount);
    std::swap(fCapacity, copy.fCapacity);
    std::swap(fSorted, copy.fSorted);
    std::swap(fItems, copy.fItems);
    return *this;
}

PF_StringList::~PF_StringList()
{
    for (int i = 0; i < fCapacity; ++i)
        delete fItems[i];
    delete[] fItems;
}

const char* PF_StringList::ClassName() const
{
    return "PF_StringList";
}

bool PF_StringList::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_StringList") == 0 || PF_Object::IsSubClassOf(name));
}

const char* PF_StringList::Description()
{
    PF_String& description = DescriptionString();
    description = PF_String::StringWithFormat("%s (%p) {", ClassName(), static_cast<void*>(this));
    description += "\n";
    for (int i = 0; i < fCount; ++i) {
        if (i > 0)
            description += ",\n";
        description += "[ \"";
        description += fItems[i]->Buffer();
        description += "\" ]";
    }
    description += "\n}";
    return description.Buffer();
}

const char* PF_StringList::operator[](int i) const
{
    return (i >= 0 && i < fCount) ? fItems[i]->Buffer() : "";
}

// Slots are made on first use, so a large capacity costs no strings up front.
PF_String& PF_StringList::Slot(int i)
{
    if (!fItems[i])
        fItems[i] = new PF_String;
    return *fItems[i];
}

// Moves the string object at `from` to `to`, shifting the ones between by one slot.
void PF_StringList::RotateSlot(int from, int to)
{
    if (from > to)
        std::rotate(fItems + to, fItems + from, fItems + from + 1);
    else if (from < to)
        std::rotate(fItems + from, fItems + from + 1, fItems + to + 1);
}

bool PF_StringList::ExpandList(int n)
{
    if (n < fCount)
        return false;
    PF_String** items = new (std::nothrow) PF_String*[static_cast<size_t>(n)]();
    if (!items)
        return false;
    const int kept = std::min(n, fCapacity);
    std::copy(fItems, fItems + kept, items);
    for (int i = kept; i < fCapacity; ++i)
        delete fItems[i];
    delete[] fItems;
    fItems = items;
    fCapacity = n;
    return true;
}

bool PF_StringList::MakeRoomForOne()
{
    if (fCount < fCapacity)
        return true;
    if (fCapacity == INT_MAX)
        return false;
    if (fCapacity == 0)
        return ExpandList(kInitialCapacity);
    return ExpandList(fCapacity > INT_MAX / 2 ? INT_MAX : 2 * fCapacity);
}

void PF_StringList::Clear()
{
    fCount = 0;
    fSorted = true;
}

int PF_StringList::Add(const char* text)
{
    if (!MakeRoomForOne())
        return -1;
    // The slot past the end holds no listed text, so `text` may point into any listed string.
    Slot(fCount).Set(text);
    ++fCount;
    fSorted = fCount < 2;
    return fCount - 1;
}

int PF_StringList::AddBytes(const char* bytes, size_t n)
{
    if (n > static_cast<size_t>(INT_MAX - 1) || !MakeRoomForOne())
        return -1;
    Slot(fCount).Set(bytes, static_cast<int>(n));
    ++fCount;
    fSorted = fCount < 2;
    return fCount - 1;
}

int PF_StringList::Add(const char* text, int index)
{
    if (index < 0 || index >= fCount)
        return Add(text);
    if (!MakeRoomForOne())
        return -1;
    Slot(fCount).Set(text);
    RotateSlot(fCount, index);
    ++fCount;
    fSorted = fCount < 2;
    return index;
}

bool PF_StringList::AddIfUnique(const char* text)
{
    if (IndexOf(text) >= 0 || Add(text) < 0)
        return false;
    fSorted = false;
    return true;
}

void PF_StringList::Add(const PF_StringList& other)
{
    const int count = other.fCount;  // `other` may be this list
    if (count > INT_MAX - fCount)
        return;
    if (fCount + count >= fCapacity) {
        const int64_t wanted = static_cast<int64_t>(count) + 2 * static_cast<int64_t>(fCapacity);
        ExpandList(static_cast<int>(std::min<int64_t>(wanted, INT_MAX)));
    }
    for (int i = 0; i < count; ++i) {
        const PF_String& source = *other.fItems[i];
        AddBytes(source.Buffer(), static_cast<size_t>(source.Length()));
    }
}

void PF_StringList::ReplaceAt(int index, const char* text)
{
    if (index < 0 || index >= fCount)
        return;
    fItems[index]->Set(text);
    fSorted = fCount < 2;
}

void PF_StringList::RemoveAt(int index)
{
    if (index < 0 || index >= fCount)
        return;
    RotateSlot(index, fCount - 1);
    --fCount;
}

void PF_StringList::RemoveRange(int first, int n)
{
    const int begin = std::max(first, 0);
    const int end = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(first) + n, fCount));
    if (begin >= end)
        return;
    std::rotate(fItems + begin, fItems + end, fItems + fCount);
    fCount -= end - begin;
}

int PF_StringList::IndexOf(const char* text) const
{
    text = OrEmpty(text);
    if (fSorted)
        return Find(text, 0, fCount - 1);
    for (int i = 0; i < fCount; ++i)
        if (std::strcmp(fItems[i]->Buffer(), text) == 0)
            return i;
    return -1;
}

int PF_StringList::Find(const char* text, int lo, int hi) const
{
    text = OrEmpty(text);
    lo = std::max(lo, 0);
    hi = std::min(hi, fCount - 1);
    if (hi < lo)
        return -1;
    for (;;) {
        const int mid = lo + (hi - lo) / 2;
        const int order = std::strcmp(fItems[mid]->Buffer(), text);
        if (order == 0)
            return mid;
        if (order < 0) {
            if (mid >= hi)
                return -1;
            lo = mid + 1;
        } else {
            if (lo >= mid)
                return -1;
            hi = mid - 1;
        }
    }
}

void PF_StringList::Sort()
{
    if (fSorted)
        return;
    if (fCount >= 2)
        std::sort(fItems, fItems + fCount, ComesBefore);
    fSorted = true;
}

void PF_StringList::SortAndRemoveDuplicates()
{
    Sort();
    if (fCount < 2)
        return;
    // Duplicates move past the end, where their buffers stay for reuse.
    int kept = 0;
    for (int i = 1; i < fCount; ++i) {
        if (std::strcmp(fItems[i]->Buffer(), fItems[kept]->Buffer()) != 0)
            std::swap(fItems[++kept], fItems[i]);
    }
    fCount = kept + 1;
}
